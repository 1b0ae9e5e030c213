#pragma once

#include <optional>
#include <string>
#include <string_view>

// A Japan Post Bank (ゆうちょ銀行) account is given to its holders as 記号 and 番号; a transfer
// from another bank names it by bank 9900, a branch (店番) and a seven-digit account number. The
// two are tied by a fixed rule, which ReadYuchoAccount applies.

/// The bank code every ゆうちょ account is reached under from other banks.
inline constexpr std::string_view YuchoBankCode = "9900";

/// The two kinds of ゆうちょ account a 記号 tells apart.
enum class YuchoAccountKind {
    Savings,   ///< 通常貯金: 記号 starting with 1; type 普通
    Transfer,  ///< 振替口座: 記号 starting with 0; type 当座
};

/// A 記号番号 read, and what a transfer from another bank needs of it.
struct YuchoAccount {
    /// The kind of account.
    YuchoAccountKind kind = YuchoAccountKind::Savings;
    /// The 記号 as five ASCII digits.
    std::string symbol;
    /// The 番号 as written, ASCII digits.
    std::string number;
    /// The branch (店番) as three ASCII digits: 記号's 2nd and 3rd digits and 8 (or 9).
    std::string branchCode;
    /// The account type to give, UTF-8: 普通 or 当座.
    std::string accountType;
    /// The account number to give: seven ASCII digits.
    std::string accountNumber;

    bool operator==(const YuchoAccount&) const = default;
};

/// What a text is as a 記号番号.
struct YuchoReading {
    /// A 記号番号 that can be, read.
    std::optional<YuchoAccount> account;
    /// A text written as a 記号番号 that cannot be one: what is wrong with it (UTF-8). Empty for
    /// an account and for text that is no 記号番号 at all.
    std::string problem;

    /// Whether the text was written as a 記号番号 at all (read or refused).
    bool IsYucho() const { return account.has_value() || !problem.empty(); }
};

/// Reads utf8 (a box's text, a paste, an option) as a ゆうちょ 記号番号: 10170-12345671,
/// ００１５０－６－１２３４５６, 記号 12340 番号 1234561 (half- or full-width digits, hyphens,
/// dashes and long-vowel marks between the groups, spaces, 記号/番号 and colons written out). Text
/// is taken as one when it names 記号 or 番号, or when its first of two or three digit groups has
/// five digits; anything else (a bank code, a name) is no 記号番号 and comes back empty.
YuchoReading ReadYuchoAccount(std::string_view utf8);
