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

SearchConditions MakeSearchConditions(std::string_view bankCode, std::string_view bankName,
                                      std::string_view branchCode, std::string_view branchName) {
    return {std::string(bankCode), NormalizeKana(bankName), std::string(branchCode),
            NormalizeKana(branchName)};
}

bool MatchesConditions(std::string_view bankCode, std::string_view bankName,
                       std::string_view branchCode, std::string_view branchName,
                       std::string_view line) {
    return FieldEquals(line, 0, bankCode) && FieldContains(line, 1, bankName) &&
           FieldEquals(line, 2, branchCode) && FieldContains(line, 3, branchName);
}
