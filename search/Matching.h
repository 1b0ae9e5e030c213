#pragma once

#include <string>
#include <string_view>

/// The four conditions of one search; an empty text is a condition that is not set. The two
/// names are held in search form (see NormalizeKana).
struct SearchConditions {
    std::string bankCode;
    std::string bankName;
    std::string branchCode;
    std::string branchName;
};

/// Brings a name condition into search form, byte by byte: the small kana ｨｪｯｬｭｮ become ｲｴﾂﾔﾕﾖ and
/// the long-vowel mark ｰ becomes "-". Everything else, trail bytes included, is left alone.
std::string NormalizeKana(std::string_view text);

/// The conditions as typed: codes unchanged, names through NormalizeKana.
SearchConditions MakeSearchConditions(std::string_view bankCode, std::string_view bankName,
                                      std::string_view branchCode, std::string_view branchName);

/// Whether line passes every set condition: codes equal to fields 0 and 2, names contained in
/// fields 1 and 3. The name conditions must already be in search form.
bool MatchesConditions(std::string_view bankCode, std::string_view bankName,
                       std::string_view branchCode, std::string_view branchName,
                       std::string_view line);
