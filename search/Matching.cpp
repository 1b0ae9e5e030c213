#include "search/Matching.h"

#include <algorithm>
#include <cctype>

#include "search/DataFile.h"
#include "text/ByteSearch.h"
#include "text/Cp932.h"
#include "text/KanaWidth.h"
#include "text/NameWords.h"
#include "text/Reading.h"
#include "text/Romaji.h"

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

// A name condition: a written one against the written field where the line has it, one read by
// its reading against the reading of the kana field, else the search form's bytes against the
// kana field, so a four-field line is tested as it always was.
bool NameMatches(std::string_view line, int kanaIndex, std::string_view condition,
                 const std::optional<WrittenCondition>& written,
                 const std::optional<ReadingCondition>& reading, int writtenIndex) {
    if (written) {
        const std::string_view field = ExtractField(line, FieldSeparator, writtenIndex);
        if (!field.empty() && written->FoundIn(field)) {
            return true;
        }
        // Kana read as a document writes them are also their reading, in the kana field.
        if (!reading) {
            return field.empty() && FieldContains(line, kanaIndex, condition);
        }
    }
    if (reading) {
        const std::string_view field = ExtractField(line, FieldSeparator, kanaIndex);
        return reading->FoundIn(field) || (!written && ContainsBytes(field, condition));
    }
    return FieldContains(line, kanaIndex, condition);
}

bool BankNameMatches(const SearchConditions& conditions, std::string_view line) {
    if (conditions.bankName.empty()) {
        return true;
    }
    const std::string_view code = ExtractField(line, FieldSeparator, 0);
    if (std::find(conditions.bankCodes.begin(), conditions.bankCodes.end(), code) !=
        conditions.bankCodes.end()) {
        return true;
    }
    return CodeMayBeOfKind(code, conditions.bankKind) &&
           NameMatches(line, 1, conditions.bankName, conditions.bankWritten, conditions.bankReading,
                       BankWrittenField);
}

// The words a kana, written or Latin name is read with, as CP932, for the kinds of text that
// have them; Latin words are ASCII and so CP932 as they stand.
std::string ToCp932(const std::string& utf8) {
    try {
        return Utf8ToCp932(utf8);
    } catch (const EncodingError&) {
        return {};
    }
}

enum class NameOf { Bank, Branch };

// One name condition in search form, beside the kana bytes the caller keeps: a written or a
// reading condition where the name is no kana (or rules read kana as documents write them), the
// kind of bank it says, and the codes its English name stands for.
void MakeName(const std::string& typed, NameOf of, NameRules rules,
              std::optional<WrittenCondition>& written, std::optional<ReadingCondition>& reading,
              BankKind& kind, std::vector<std::string>& codes) {
    if (typed.empty()) {
        return;
    }
    const bool latin = IsLatinName(typed);
    const bool writtenName = IsWrittenName(typed);
    if ((!latin && !writtenName && rules != NameRules::AsDocument) ||
        (latin && rules == NameRules::Raw)) {
        return;  // kana: the directory's own form, byte for byte
    }
    const std::string utf8 = Cp932ToUtf8(typed);
    std::string core;
    if (of == NameOf::Bank) {
        const BankNameParts parts = SplitBankName(utf8);
        core = parts.core;
        kind = parts.kind;
    } else {
        const BranchNameParts parts = SplitBranchName(utf8);
        core = parts.shorter.empty() ? parts.core : parts.shorter;
    }
    const bool whole = kind != BankKind::None;
    if (writtenName) {
        const std::string cp932 = ToCp932(core + std::string(WrittenKindEnding(kind)));
        written.emplace(cp932.empty() ? typed : cp932,
                        of == NameOf::Bank ? WrittenNameKind::Bank : WrittenNameKind::Branch,
                        whole);
        return;
    }
    if (latin) {
        if (of == NameOf::Bank) {
            codes = EnglishNameCodes(core, kind);
        }
        std::string spelt = core;
        if (const std::string_view ending = LatinKindEnding(kind); !ending.empty()) {
            spelt += ' ';
            spelt += ending;
        }
        std::vector<std::string> keys = LatinReadingKeys(spelt);
        // Also the reading of the kana the name boxes make of the letters as romaji, which
        // knows the input methods' spellings (t'i for ﾃｨ, xtu for ｯ).
        std::string lower = spelt;
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (const std::string kana = ToCp932(ToNameKana(FinishRomaji(lower))); !kana.empty()) {
            std::string key = KanaReadingKey(kana);
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                keys.push_back(std::move(key));
            }
        }
        reading.emplace(std::move(keys), whole);
        return;
    }
    const std::string cp932 = ToCp932(core + std::string(KanaKindEnding(kind)));
    reading.emplace(std::vector<std::string>{KanaReadingKey(cp932.empty() ? typed : cp932)}, whole);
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

SearchConditions MakeSearchConditions(const SearchConditions& typed, NameRules rules) {
    SearchConditions conditions{typed.bankCode, NormalizeKana(typed.bankName), typed.branchCode,
                                NormalizeKana(typed.branchName)};
    // Made from the names as typed: NormalizeKana changes trail bytes.
    MakeName(typed.bankName, NameOf::Bank, rules, conditions.bankWritten, conditions.bankReading,
             conditions.bankKind, conditions.bankCodes);
    BankKind noKind = BankKind::None;
    std::vector<std::string> noCodes;
    MakeName(typed.branchName, NameOf::Branch, rules, conditions.branchWritten,
             conditions.branchReading, noKind, noCodes);
    return conditions;
}

bool IsLatinName(std::string_view cp932) {
    bool letter = false;
    for (const char c : cp932) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || byte < 0x20) {
            return false;
        }
        letter = letter || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
    }
    return letter;
}

bool HasKanaName(const SearchConditions& typed) {
    const auto kana = [](const std::string& name) {
        return !name.empty() && !IsLatinName(name) && !IsWrittenName(name);
    };
    return kana(typed.bankName) || kana(typed.branchName);
}

bool MatchesConditions(const SearchConditions& conditions, std::string_view line) {
    return FieldEquals(line, 0, conditions.bankCode) && BankNameMatches(conditions, line) &&
           FieldEquals(line, 2, conditions.branchCode) &&
           (conditions.branchName.empty() ||
            NameMatches(line, 3, conditions.branchName, conditions.branchWritten,
                        conditions.branchReading, BranchWrittenField));
}
