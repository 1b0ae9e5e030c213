#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/ReadingCondition.h"
#include "text/NameWords.h"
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
    /// In search form, a bank name read by its reading (Latin letters, or statement kana
    /// searched as a document writes it): tested against the bank's kana (field 1).
    std::optional<ReadingCondition> bankReading = std::nullopt;
    /// The same for the branch's kana (field 3).
    std::optional<ReadingCondition> branchReading = std::nullopt;
    /// In search form, the kind of bank the bank name says (三井住友銀行, Mizuho Bank): only banks
    /// of that kind match, by their name with the kind's ending.
    BankKind bankKind = BankKind::None;
    /// In search form, the codes of the banks whose published English name the bank name is:
    /// their lines match it whatever their kana.
    std::vector<std::string> bankCodes{};
};

/// How the typed names are taken.
enum class NameRules {
    /// Kana as the directory's own form, byte for byte; written names and Latin letters as
    /// documents write them.
    AsEntered,
    /// Kana too as a document writes it: by its reading, without the kind of bank, the branch
    /// words and spaces (ﾐﾂｲｽﾐﾄﾓｷﾞﾝｺｳ, ｼﾌﾞﾔｼﾃﾝ). For a search that found nothing as entered.
    AsDocument,
    /// Names byte for byte as the directory's form, Latin letters too (the tool's --raw).
    Raw,
};

/// The field of a line that holds the bank's written name, and the one for the branch's.
inline constexpr int BankWrittenField = 4;
inline constexpr int BranchWrittenField = 5;

/// Brings a name condition into search form, byte by byte: the small kana ｨｪｯｬｭｮ become ｲｴﾂﾔﾕﾖ and
/// the long-vowel mark ｰ becomes "-". Everything else, trail bytes included, is left alone.
std::string NormalizeKana(std::string_view text);

/// The typed conditions in search form: codes unchanged, names through NormalizeKana; a written
/// name (IsWrittenName) also as a WrittenCondition and a name in Latin letters as a
/// ReadingCondition, both without the words that are not the name (SplitBankName,
/// SplitBranchName) and with the kind of bank it says.
SearchConditions MakeSearchConditions(const SearchConditions& typed,
                                      NameRules rules = NameRules::AsEntered);

/// Whether a name condition (CP932) is in Latin letters: ASCII only, with a letter in it.
bool IsLatinName(std::string_view cp932);

/// Whether typed holds a kana name that NameRules::AsDocument takes otherwise than AsEntered.
bool HasKanaName(const SearchConditions& typed);

/// Whether line passes every set condition: codes equal to fields 0 and 2, names contained in
/// fields 1 and 3. A written name is instead looked for in the line's written name (field 4 or
/// 5) where that field is there and not empty; a name read by its reading is looked for in the
/// reading of fields 1 and 3. The conditions must be in search form.
bool MatchesConditions(const SearchConditions& conditions, std::string_view line);
