#include "search/YuchoAccount.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What a text reads as: "branch type number", "refused: problem", or "" for no 記号番号.
std::string Read(const std::string& text) {
    const YuchoReading reading = ReadYuchoAccount(text);
    if (reading.account) {
        return reading.account->branchCode + " " + reading.account->accountType + " " +
               reading.account->accountNumber;
    }
    return reading.problem.empty() ? "" : "refused: " + reading.problem;
}

struct Case {
    const char* text;
    const char* read;
};

// The rule: 通常貯金 (記号 1…) is branch 記号[1..2]+8, 普通, 番号 without its last digit (a 1)
// padded to 7; 振替口座 (記号 0…) is 記号[1..2]+9, 当座, 番号 padded to 7.
const Case Readable[] = {
    {"10170-12345671", "018 普通 1234567"},
    {"記号 12340 番号 1234561", "238 普通 0123456"},
    {"００１５０－６－１２３４５６", "019 当座 0123456"},
    {"00150-6-123456", "019 当座 0123456"},
    {"00150-123456", "019 当座 0123456"},
    {"  10170 12345671\t", "018 普通 1234567"},
    {"１０１７０ー１２３４５６７１", "018 普通 1234567"},
    {"10170−12345671", "018 普通 1234567"},
    {"記号：10170　番号：12345671", "018 普通 1234567"},
    {"記号10170番号12345671", "018 普通 1234567"},
    {"ゆうちょ銀行 記号 10170 番号 12345671", "018 普通 1234567"},
    {"19990-11", "998 普通 0000001"},
    {"09870-1", "989 当座 0000001"},
    {"01230-4-1234567", "129 当座 1234567"},
};

TEST(ReadYuchoAccount, GivesBranchTypeAndNumber) {
    for (const Case& c : Readable) {
        EXPECT_EQ(Read(c.text), c.read) << c.text;
    }
    const YuchoReading reading = ReadYuchoAccount("10170-12345671");
    ASSERT_TRUE(reading.account);
    EXPECT_EQ(reading.account->symbol, "10170");
    EXPECT_EQ(reading.account->number, "12345671");
    EXPECT_EQ(reading.account->kind, YuchoAccountKind::Savings);
    EXPECT_TRUE(reading.IsYucho());
}

// A text written as a 記号番号 that cannot be one is refused, and the message says why.
const Case Refusals[] = {
    {"10170-12345670", "通常貯金の番号は最後の数字が 1 です (12345670 は 0 で終わっています)"},
    {"10170-123456781", "通常貯金の番号は 8 桁までです (9 桁あります)"},
    {"10170-1", "通常貯金の番号が短すぎます (1 桁)"},
    {"00150-6-12345678", "振替口座の番号は 7 桁までです (8 桁あります)"},
    {"00150-66-123456", "振替口座の記号のあとの数字は 1 桁です (2 桁あります)"},
    {"10170-6-1234561", "通常貯金 (記号が 1 で始まる) の記号番号は、記号と番号の 2 つです"},
    {"20170-12345671", "記号は 1 (通常貯金) か 0 (振替口座) で始まります (20170)"},
    {"記号 1017 番号 12345671", "記号は 5 桁です (4 桁あります)"},
    {"記号 1017012345671", "記号 (5 桁) と番号の間を、ハイフンか空白で区切ってください"},
    {"記号 10170 番号 1234 5671", "番号のあとに数字が 2 つ要ります"},
    {"記号 10170 番号 12345671 様", "記号番号にない文字「様」があります"},
    {"記号 10170 記号 12345671", "記号 が 2 回書いてあります"},
    {"番号", "記号と番号の数字がありません"},
    {"記号 10170-1234-5671-1",
     "数字のまとまりが 4 つあります (記号と番号の 2 つ、振替口座は 3 つまでです)"},
};

TEST(ReadYuchoAccount, RefusesWhatCannotBeAndSaysWhy) {
    for (const Case& c : Refusals) {
        EXPECT_EQ(Read(c.text),
                  std::string("refused: ゆうちょの記号番号として使えません: ") + c.read)
            << c.text;
        EXPECT_TRUE(ReadYuchoAccount(c.text).IsYucho()) << c.text;
    }
}

// Codes, names and other digit text are no 記号番号: they go to the search as they are.
TEST(ReadYuchoAccount, LeavesOtherTextAlone) {
    for (const char* text : {"", "0005", "9900", "018", "ｼﾝｼﾞｭｸ", "新宿", "0005-001",
                             "1017-12345671", "10170", "10170-", "101700-12345671",
                             "10170-1234-5671-1", "10170-12345671x", "03-1234-5678", "\xff"}) {
        EXPECT_EQ(Read(text), "") << text;
        EXPECT_FALSE(ReadYuchoAccount(text).IsYucho()) << text;
    }
}

}  // namespace
