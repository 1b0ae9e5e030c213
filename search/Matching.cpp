#include "search/Matching.h"

#include "search/ByteSearch.h"
#include "search/DataFile.h"

namespace {

// ｨｪｯｬｭｮｰ and what each becomes: ｲｴﾂﾔﾕﾖ-
constexpr std::string_view KanaFrom = "\xA8\xAA\xAF\xAC\xAD\xAE\xB0";
constexpr std::string_view KanaTo = "\xB2\xB4\xC2\xD4\xD5\xD6\x2D";

bool FieldEquals(std::string_view line, int index, std::string_view condition) {
    return condition.empty() || ExtractField(line, FieldSeparator, index) == condition;
}

bool FieldContains(std::string_view line, int index, std::string_view condition) {
    return condition.empty() || ContainsBytes(ExtractField(line, FieldSeparator, index), condition);
}

}  // namespace

std::string NormalizeKana(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (const auto at = KanaFrom.find(c); at != std::string_view::npos) {
            c = KanaTo[at];
        }
    }
    return result;
}

SearchConditions MakeSearchConditions(const SearchConditions& typed) {
    return {typed.bankCode, NormalizeKana(typed.bankName), typed.branchCode,
            NormalizeKana(typed.branchName)};
}

bool MatchesConditions(const SearchConditions& conditions, std::string_view line) {
    return FieldEquals(line, 0, conditions.bankCode) &&
           FieldContains(line, 1, conditions.bankName) &&
           FieldEquals(line, 2, conditions.branchCode) &&
           FieldContains(line, 3, conditions.branchName);
}
