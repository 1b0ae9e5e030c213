#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/WrittenName.h"

/// The four conditions of one search, CP932; an empty text is a condition that is not set. As
/// typed, or in search form after MakeSearchConditions.
struct SearchConditions {
    std::string bankCode;
    std::string bankName;
    std::string branchCode;
    std::string branchName;
    /// In search form, a written bank name (one with a double-byte character): the bank's
    /// written name (field 4) is tested with it where the line has one.
    std::optional<WrittenCondition> bankWritten = std::nullopt;
    /// In search form, a written branch name, for the branch's written name (field 5).
    std::optional<WrittenCondition> branchWritten = std::nullopt;
};

/// The field of a line that holds the bank's written name, and the one for the branch's.
inline constexpr int BankWrittenField = 4;
inline constexpr int BranchWrittenField = 5;

/// Brings a name condition into search form, byte by byte: the small kana ｨｪｯｬｭｮ become ｲｴﾂﾔﾕﾖ and
/// the long-vowel mark ｰ becomes "-". Everything else, trail bytes included, is left alone.
std::string NormalizeKana(std::string_view text);

/// The typed conditions in search form: codes unchanged, names through NormalizeKana, and a
/// written name (IsWrittenName) also as a WrittenCondition made from the name as typed.
SearchConditions MakeSearchConditions(const SearchConditions& typed);

/// Whether line passes every set condition: codes equal to fields 0 and 2, names contained in
/// fields 1 and 3. A written name is instead looked for in the line's written name (field 4 or
/// 5) where that field is there and not empty. The conditions must be in search form.
bool MatchesConditions(const SearchConditions& conditions, std::string_view line);
