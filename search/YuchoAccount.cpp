/*
 * Turns free text into a Japan Post Bank account or into the reason it cannot be one. Split cuts
 * the trimmed text into digit groups and notes where the words 記号 and 番号 stood. ReadYuchoAccount
 * then decides whether the text is meant as such an account at all, checks its groups, and last
 * derives the branch code and account number. The order of the checks matters: later ones index
 * groups and digits that earlier ones have proved to exist.
 */
#include "search/YuchoAccount.h"

#include <cstddef>
#include <string>
#include <vector>

#include "text/ConditionInput.h"
#include "text/Utf8.h"

namespace {

// Characters people put between the groups: hyphens, dashes, minus signs and the long-vowel mark
// an input method gives for the key next to 0.
bool IsGroupBreak(char32_t c) {
    switch (c) {
        case U'-':
        case U'\u2010':
        case U'\u2011':
        case U'\u2012':
        case U'\u2013':
        case U'\u2014':
        case U'\u2015':
        case U'\u2212':
        case U'\uFF0D':
        case U'\u30FC':
        case U'\uFF70':
        case U':':
        case U'\uFF1A':
            return true;
        default:
            return IsConditionSpace(c);
    }
}

enum class Word { None, Symbol, Number };

constexpr std::string_view SymbolWord = "記号";
constexpr std::string_view NumberWord = "番号";

// The text as digit groups, with where the words 記号 and 番号 stood among them.
struct Pieces {
    std::vector<std::string> groups;
    int symbolBefore = -1;  // index of the group 記号 came before, -1 when not written
    int numberBefore = -1;  // the same for 番号
    bool words = false;
    std::string stray;  // the first character that belongs to no 記号番号, as written
    std::string twice;  // a word written twice
};

Pieces Split(std::string_view utf8) {
    Pieces pieces;
    bool inGroup = false;
    // The loop has no step of its own: NextCodePoint moves i past the character read, so i - start
    // is that character's length in bytes.
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t c = NextCodePoint(utf8, i);
        if (c == NotUtf8) {
            pieces.stray = utf8.substr(start, 1);
            return pieces;
        }
        int digit = -1;
        if (c >= U'0' && c <= U'9') {
            digit = static_cast<int>(c - U'0');
        } else if (c >= U'\uFF10' && c <= U'\uFF19') {
            digit = static_cast<int>(c - U'\uFF10');
        }
        if (digit >= 0) {
            if (!inGroup) {
                pieces.groups.emplace_back();
                inGroup = true;
            }
            pieces.groups.back() += static_cast<char>('0' + digit);
            continue;
        }
        // Whatever is not a digit closes the group, so 123 45 makes two groups and 12345 one.
        inGroup = false;
        if (IsGroupBreak(c)) {
            continue;
        }
        const std::string_view rest = utf8.substr(start);
        // The bank's own name in front, as an address book writes it, says nothing more.
        bool skipped = false;
        // The longer name is tried first; otherwise 銀行 would be left over and end up as stray.
        for (const std::string_view bank : {"ゆうちょ銀行", "ゆうちょ"}) {
            if (rest.starts_with(bank)) {
                i = start + bank.size();
                skipped = true;
                break;
            }
        }
        if (skipped) {
            continue;
        }
        Word word = Word::None;
        if (rest.starts_with(SymbolWord)) {
            word = Word::Symbol;
        } else if (rest.starts_with(NumberWord)) {
            word = Word::Number;
        }
        if (word == Word::None) {
            pieces.stray = utf8.substr(start, i - start);
            return pieces;
        }
        const std::string_view written = word == Word::Symbol ? SymbolWord : NumberWord;
        i = start + written.size();
        pieces.words = true;
        int& before = word == Word::Symbol ? pieces.symbolBefore : pieces.numberBefore;
        if (before >= 0) {
            pieces.twice = written;
            return pieces;
        }
        // This is the index the next group will get: 記号 12340 番号 1234561 stores 0 for the first
        // word and 1 for the second.
        before = static_cast<int>(pieces.groups.size());
    }
    return pieces;
}

YuchoReading Refused(std::string problem) {
    // No account but a filled problem is what makes IsYucho() true for a refused text.
    return YuchoReading{std::nullopt, "ゆうちょの記号番号として使えません: " + problem};
}

std::string Digits(std::size_t count) {
    return std::to_string(count) + " 桁";
}

}  // namespace

YuchoReading ReadYuchoAccount(std::string_view utf8) {
    const Pieces pieces = Split(TrimSpaces(utf8));
    // The group count is tested before front() is called, so a text without digits, such as a lone
    // hyphen, never asks an empty vector for its first group.
    if (!pieces.words) {
        // Without the words, only the shape tells: two or three groups, the first of five digits,
        // and nothing else in the text. A code or a name never has it.
        if (!pieces.stray.empty() || pieces.groups.size() < 2 || pieces.groups.size() > 3 ||
            pieces.groups.front().size() != 5) {
            return {};
        }
    }
    if (!pieces.twice.empty()) {
        return Refused(pieces.twice + " が 2 回書いてあります");
    }
    if (!pieces.stray.empty()) {
        return Refused("記号番号にない文字「" + pieces.stray + "」があります");
    }
    const std::vector<std::string>& groups = pieces.groups;
    if (groups.empty()) {
        return Refused("記号と番号の数字がありません");
    }
    // Both -1 and 0 pass: the word may be left out or stand before the first group.
    if (pieces.symbolBefore > 0) {
        return Refused("記号の前に数字があります");
    }
    if (groups.size() < 2) {
        return Refused("記号 (5 桁) と番号の間を、ハイフンか空白で区切ってください");
    }
    if (groups.size() > 3) {
        return Refused("数字のまとまりが " + std::to_string(groups.size()) +
                       " つあります (記号と番号の 2 つ、振替口座は 3 つまでです)");
    }
    const std::string& symbol = groups.front();
    if (symbol.size() != 5) {
        return Refused("記号は 5 桁です (" + Digits(symbol.size()) + "あります)");
    }
    if (symbol[0] != '0' && symbol[0] != '1') {
        return Refused("記号は 1 (通常貯金) か 0 (振替口座) で始まります (" + symbol + ")");
    }
    const bool savings = symbol[0] == '1';
    // 番号 has to stand right before the last group, index 1 of two or 2 of three. Written after the
    // last digits, its index equals the group count and is refused here.
    if (pieces.numberBefore >= 0 && pieces.numberBefore != static_cast<int>(groups.size()) - 1) {
        return Refused("番号のあとに数字が " + std::to_string(groups.size() - 1) + " つ要ります");
    }
    if (groups.size() == 3) {
        if (savings) {
            return Refused("通常貯金 (記号が 1 で始まる) の記号番号は、記号と番号の 2 つです");
        }
        if (groups[1].size() != 1) {
            return Refused("振替口座の記号のあとの数字は 1 桁です (" + Digits(groups[1].size()) +
                           "あります)");
        }
    }
    const std::string& number = groups.back();
    YuchoAccount account;
    account.symbol = symbol;
    account.number = number;
    std::string digits = number;
    if (savings) {
        if (number.size() > 8) {
            return Refused("通常貯金の番号は 8 桁までです (" + Digits(number.size()) + "あります)");
        }
        if (number.back() != '1') {
            return Refused("通常貯金の番号は最後の数字が 1 です (" + number + " は " +
                           number.back() + " で終わっています)");
        }
        // A lone 1 passes the last-digit test, but dropping it below would leave no digits for the
        // account number.
        if (number.size() < 2) {
            return Refused("通常貯金の番号が短すぎます (" + Digits(number.size()) + ")");
        }
        // The closing 1 is not handed on: 12345671 becomes account number 1234567.
        digits.pop_back();
        account.kind = YuchoAccountKind::Savings;
        account.accountType = "普通";
    } else {
        if (number.size() > 7) {
            return Refused("振替口座の番号は 7 桁までです (" + Digits(number.size()) + "あります)");
        }
        account.kind = YuchoAccountKind::Transfer;
        account.accountType = "当座";
    }
    // Symbol 10170 gives branch 018, and 00150 gives 019.
    account.branchCode = symbol.substr(1, 2) + (savings ? '8' : '9');
    // The length limits above leave at most seven digits here; with more, the unsigned subtraction
    // would wrap round to a huge count. 00150-6-123456 gives 0123456, and its middle 6 goes into
    // neither code.
    account.accountNumber = std::string(7 - digits.size(), '0') + digits;
    return YuchoReading{account, {}};
}
