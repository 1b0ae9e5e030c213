#pragma once

#include <string>
#include <string_view>

/// The four conditions of one search, CP932; an empty text is a condition that is not set. As
/// typed, or in search form after MakeSearchConditions.
struct SearchConditions {
    std::string bankCode;
    std::string bankName;
    std::string branchCode;
    std::string branchName;
};

/// Brings a name condition into search form, byte by byte: the small kana ｨｪｯｬｭｮ become ｲｴﾂﾔﾕﾖ and
/// the long-vowel mark ｰ becomes "-". Everything else, trail bytes included, is left alone.
std::string NormalizeKana(std::string_view text);

/// The typed conditions in search form: codes unchanged, names through NormalizeKana.
SearchConditions MakeSearchConditions(const SearchConditions& typed);

/// Whether line passes every set condition: codes equal to fields 0 and 2, names contained in
/// fields 1 and 3. The conditions must be in search form.
bool MatchesConditions(const SearchConditions& conditions, std::string_view line);
