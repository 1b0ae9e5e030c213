#include "search/CodeField.h"

#include <gtest/gtest.h>

#include "search/SearchError.h"
#include "tests/common/Sjis.h"

namespace {

struct Accepted {
    std::string_view text;
    int value;
};

const Accepted AcceptedCases[] = {
    {"0", 0},
    {"1", 1},
    {"0001", 1},
    {" 7", 7},
    {"   42", 42},
    {"+5", 5},
    {"-5", -5},
    {"-0", 0},
    {"2147483647", 2147483647},
    {"-2147483648", -2147483647 - 1},
    {"00000000002147483647", 2147483647},
    {"$10", 16},
    {"x1f", 31},
    {"X1F", 31},
    {"0x10", 16},
    {"0XfF", 255},
    {" $A", 10},
    {"$7FFFFFFF", 2147483647},
    {"$80000000", -2147483647 - 1},
    {"$FFFFFFFF", -1},
    {"$000000001", 1},
};

TEST(ConvertCodeField, AcceptsIntegerText) {
    for (const auto& c : AcceptedCases) {
        EXPECT_EQ(ConvertCodeField(c.text), c.value) << "'" << c.text << "'";
    }
}

const std::string_view RejectedCases[] = {
    "",
    " ",
    "7 ",
    "+",
    "-",
    "$",
    "0x",
    "x",
    "1a",
    "\"0001\"",
    "2147483648",
    "-2147483649",
    "99999999999999999999",
    "$100000000",
    "-$10",
    "+0x10",
    "--1",
    "\t7",
    "0x-1",
    "\x82\x50",  // full-width digit one
    "12\r",
};

TEST(ConvertCodeField, RejectsEverythingElseNamingTheField) {
    for (const auto text : RejectedCases) {
        try {
            ConvertCodeField(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const SearchError& error) {
            EXPECT_EQ(error.what(), "'" + std::string(text) + Sjis("' は整数ではありません"))
                << "'" << text << "'";
        }
    }
}

// A long field is named by its first 64 characters and "…", cut between characters, and a field
// with a line feed by what comes before it.
TEST(ConvertCodeField, NamesALongFieldByItsStart) {
    const std::string x63(63, 'x');
    struct Case {
        const char* name;
        std::string text;   // CP932
        std::string named;  // CP932, what the message quotes
    };
    const Case cases[] = {
        {"64 characters, whole", std::string(64, 'x'), std::string(64, 'x')},
        {"65 characters", std::string(65, 'x'), std::string(64, 'x') + Sjis("…")},
        {"a double-byte 64th character stays whole", x63 + Sjis("漢字"), x63 + Sjis("漢…")},
        {"double-byte characters count once", "xx" + x63.substr(3) + Sjis("漢字"),
         "xx" + x63.substr(3) + Sjis("漢字")},
        {"half-width kana count once", x63 + Sjis("ｱｲ"), x63 + Sjis("ｱ…")},
        // 81 20 is no character: the lead byte is one undecodable character of its own, which
        // would pair with the first byte of "…" (81 63), so it goes with the rest.
        {"a lead byte without its trail", x63 + "\x81 yy", x63 + Sjis("…")},
        {"a lead byte before a line feed", "00\x9D\n", "00" + Sjis("…")},
        {"a lead byte whole in the middle", "0\x81 1", "0\x81 1"},
        // EC 81 is no character, so a lone EC before "…" stays.
        {"lead bytes that take no 81", std::string(70, '\xEC'),
         std::string(64, '\xEC') + Sjis("…")},
        {"ten megabytes of one line", std::string(10 << 20, 'x'), std::string(64, 'x') + Sjis("…")},
        // A line feed ends the named part, so the message stays one line.
        {"a line feed", "12\n34", "12" + Sjis("…")},
        {"a line feed at the end", "0001\n", "0001" + Sjis("…")},
        {"ten megabytes of line feeds", std::string(10 << 20, '\n'), Sjis("…")},
        {"a tab stays", "00\t01", "00\t01"},
    };
    for (const auto& c : cases) {
        try {
            ConvertCodeField(c.text);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const SearchError& error) {
            EXPECT_EQ(error.what(), "'" + c.named + Sjis("' は整数ではありません")) << c.name;
        }
    }
}

TEST(FormatCode, PadsWithZerosToTheMinimum) {
    struct Case {
        int value;
        int digits;
        std::string shown;
    };
    const Case cases[] = {
        {1, 4, "0001"},
        {1, 3, "001"},
        {0, 4, "0000"},
        {12345, 4, "12345"},
        {1234, 3, "1234"},
        {-5, 4, "-0005"},
        {-2147483647 - 1, 4, "-2147483648"},
        {2147483647, 3, "2147483647"},
        {0, 0, "0"},
        {7, -3, "7"},
        // Wider than any fixed buffer a formatter might keep.
        {42, 40, std::string(38, '0') + "42"},
        {-42, 40, "-" + std::string(38, '0') + "42"},
        {-2147483647 - 1, 12, "-002147483648"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatCode(c.value, c.digits), c.shown) << c.value;
    }
}

}  // namespace
