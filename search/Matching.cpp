#include "search/Matching.h"

#include "search/DataFile.h"
#include "text/ByteSearch.h"
#include "text/KanaWidth.h"

namespace {

// The small kana the search form writes large, ｨｪｬｭｮｯ (ｧ ｩ ｫ stay as typed), and the long-vowel
// mark ｰ, which it writes as '-'.
constexpr std::string_view SearchFormSmallKana = "\xA8\xAA\xAC\xAD\xAE\xAF";
constexpr char LongVowelMark = '\xB0';

bool FieldEquals(std::string_view line, int index, std::string_view condition) {
    return condition.empty() || ExtractField(line, FieldSeparator, index) == condition;
}

bool FieldContains(std::string_view line, int index, std::string_view condition) {
    return condition.empty() || ContainsBytes(ExtractField(line, FieldSeparator, index), condition);
}

// A name condition: a written one against the written field where the line has it, else the
// search form's bytes against the kana field, so a four-field line is tested as it always was.
bool NameMatches(std::string_view line, int kanaIndex, std::string_view condition,
                 const std::optional<WrittenCondition>& written, int writtenIndex) {
    if (written) {
        const std::string_view field = ExtractField(line, FieldSeparator, writtenIndex);
        if (!field.empty()) {
            return written->FoundIn(field);
        }
    }
    return FieldContains(line, kanaIndex, condition);
}

}  // namespace

std::string NormalizeKana(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c == LongVowelMark) {
            c = '-';
        } else if (SearchFormSmallKana.find(c) != std::string_view::npos) {
            c = LargeKana(c);
        }
    }
    return result;
}

SearchConditions MakeSearchConditions(const SearchConditions& typed) {
    SearchConditions conditions{typed.bankCode, NormalizeKana(typed.bankName), typed.branchCode,
                                NormalizeKana(typed.branchName)};
    // Made from the names as typed: NormalizeKana changes trail bytes.
    if (IsWrittenName(typed.bankName)) {
        conditions.bankWritten.emplace(typed.bankName, WrittenNameKind::Bank);
    }
    if (IsWrittenName(typed.branchName)) {
        conditions.branchWritten.emplace(typed.branchName, WrittenNameKind::Branch);
    }
    return conditions;
}

bool MatchesConditions(const SearchConditions& conditions, std::string_view line) {
    return FieldEquals(line, 0, conditions.bankCode) &&
           (conditions.bankName.empty() ||
            NameMatches(line, 1, conditions.bankName, conditions.bankWritten, BankWrittenField)) &&
           FieldEquals(line, 2, conditions.branchCode) &&
           (conditions.branchName.empty() ||
            NameMatches(line, 3, conditions.branchName, conditions.branchWritten,
                        BranchWrittenField));
}
