#pragma once

#include <optional>
#include <string>
#include <string_view>

// The words a document writes around a bank's or a branch's name that are not the name: company
// words (株式会社, (株), Co., Ltd.), the kind of bank (銀行, 信用金庫, Bank, ｷﾞﾝｺｳ, JA before a
// 農協's name), the branch words (支店, 店, Branch, ｼﾃﾝ). Text is UTF-8; kana may be of any width.

/// The kinds of bank a name can say it is.
enum class BankKind {
    None,      ///< the name does not say
    Bank,      ///< 銀行, Bank, ｷﾞﾝｺｳ
    Trust,     ///< 信託銀行, Trust Bank, Trust and Banking
    Shinkin,   ///< 信用金庫, 信金, Shinkin Bank
    Shinkumi,  ///< 信用組合, 信組, Credit Cooperative
    Rokin,     ///< 労働金庫, 労金, Rokin Bank, Labour Bank
    Nokyo,     ///< 農業協同組合, 農協, JA
    Gyokyo,    ///< 漁業協同組合, 漁協, JF
};

/// A bank name split into the name itself and the kind it says.
struct BankNameParts {
    std::string core;
    BankKind kind = BankKind::None;
};

/// A bank name without its company words, a leading "The", and the kind it says at its end
/// (三井住友銀行, Mizuho Bank, ﾐﾂｲｽﾐﾄﾓｷﾞﾝｺｳ, Bank of Yokohama) or, for JA and JF, at its start
/// (ＪＡ東京みどり). A name that is nothing but a kind word stays as it is.
BankNameParts SplitBankName(std::string_view utf8);

/// A branch name split into the name and the shorter name it may also stand for.
struct BranchNameParts {
    std::string core;
    /// The name without a trailing 営業部 (本店営業部 is 本店 where the directory says so), or
    /// empty.
    std::string shorter;
};

/// A branch name without its company words and the branch words at its end: 支店, 店 after a
/// name (〇一八店), ｼﾃﾝ, ｼﾕﾂﾁﾖｳｼﾖ, Branch, Br., Shiten; Head Office and Main Office read as honten.
BranchNameParts SplitBranchName(std::string_view utf8);

/// The two names of a line that holds both, as they stand in it.
struct NamesLine {
    std::string bank;
    std::string branch;
};

/// A line holding a bank's and a branch's name ("三井住友銀行　渋谷駅前支店", "Mizuho Bank,
/// Shinjuku Branch", "ﾐﾂｲｽﾐﾄﾓｷﾞﾝｺｳ ｼﾌﾞﾔｼﾃﾝ") split into the two: at a comma, after the kind of
/// bank when more follows it, or before a last part that ends in a branch word. Nothing when the
/// line holds one name only.
std::optional<NamesLine> SplitNamesLine(std::string_view utf8);

/// The ending a directory name of the kind carries in its written form (信金 for Shinkin, 信託
/// for Trust; empty for Bank and None).
std::string_view WrittenKindEnding(BankKind kind);

/// The same ending as the kana field writes it (ｼﾝｷﾝ), UTF-8.
std::string_view KanaKindEnding(BankKind kind);

/// The same ending in Latin letters, read as the kana ending reads (shinkin).
std::string_view LatinKindEnding(BankKind kind);
