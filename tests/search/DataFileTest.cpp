/*
 * Checks how file bytes become records and how a record is divided into fields. The line tests
 * write a small file to a temporary folder, scan it with no condition set and compare the
 * collected records, repeating this for several block sizes because the result must not depend on
 * them. The UTF-8 failure test also compares the message of the exception that ends the scan. The
 * field tests need no file: a table fixes what ExtractField returns, and ExtractFields is then
 * compared with ExtractField.
 */
#include "search/DataFile.h"

#include <gtest/gtest.h>

#include <vector>

#include "search/FastScan.h"
#include "search/SearchError.h"
#include "tests/common/TempDir.h"
#include "text/Cp932.h"

namespace {

using Records = std::vector<std::string>;

// Every record of the file, as the scan divides it with no condition set.
Records ReadAll(const std::string& path, std::size_t blockSize) {
    DataFile file(path);
    Records records;
    // The empty conditions let every line through, so the callback sees each record in file order.
    // It builds a std::string from the view, so the records do not depend on the buffer the view
    // points into.
    ScanMatchingLines(file, {}, blockSize,
                      [&](std::string_view line) { records.emplace_back(line); });
    return records;
}

// bytes is a std::string, not a char pointer, so that a case can hold NUL bytes.
struct LineCase {
    const char* name;
    std::string bytes;
    Records records;
};

// Some literals are split after a \x escape because such an escape takes in every hex digit that
// follows: "\x1A" directly before "c" would be read as one longer escape. The NUL case gives its
// length, 5 for a, NUL, b, CR, LF, since the text would otherwise end at the NUL.
const LineCase LineCases[] = {
    {"empty file", "", {}},
    {"one line without line end", "a,b", {"a,b"}},
    {"CR LF at the end opens no empty record", "a\r\nb\r\n", {"a", "b"}},
    {"CR LF CR LF ends in one empty record", "a\r\n\r\n", {"a", ""}},
    {"lone CR ends a line", "a\rb", {"a", "b"}},
    {"CR CR gives an empty line between", "a\r\rb", {"a", "", "b"}},
    {"only CR LF", "\r\n", {""}},
    {"lone LF ends a line", "a\nb\r\nc", {"a", "b", "c"}},
    {"LF at the end opens no empty record", "a\nb\nc\n", {"a", "b", "c"}},
    {"LF LF gives an empty line between", "a\n\nb", {"a", "", "b"}},
    {"LF then CR LF gives an empty line between", "a\n\r\nb", {"a", "", "b"}},
    {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
    {"second LF after CR LF ends an empty line", "a\r\n\nb", {"a", "", "b"}},
    {"only LF", "\n", {""}},
    {"Ctrl-Z ends the data",
     "a\r\nb\x1A"
     "c\r\nd\r\n",
     {"a", "b"}},
    {"Ctrl-Z at a line start leaves no record", "a\r\n\x1A\r\nb", {"a"}},
    {"Ctrl-Z first",
     "\x1A"
     "a",
     {}},
    {"Ctrl-Z right after CR", "a\r\x1A\n", {"a"}},
    {"UTF-8 byte-order mark: the text after it as CP932",
     "\xEF\xBB\xBF"
     "a,\xEF\xBD\xBC\xEF\xBE\x9E\r\n\xE9\x8A\x80\n",
     {"a,\xBC\xDE", "\x8B\xE2"}},
    {"byte-order mark alone", "\xEF\xBB\xBF", {}},
    {"start of a byte-order mark is CP932", "\xEF\xBB,a", {"\xEF\xBB,a"}},
    {"byte-order mark not at the start is CP932",
     "a\r\n\xEF\xBB\xBF"
     "b",
     {"a",
      "\xEF\xBB\xBF"
      "b"}},
    {"Ctrl-Z ends UTF-8 data, and what follows is not judged",
     "\xEF\xBB\xBF"
     "a\r\n\x1A\xFF\xFE",
     {"a"}},
    {"NUL bytes are data", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
    {"CP932 trail bytes are data", "\x83\x5C,\x83\x7C\r\n", {"\x83\x5C,\x83\x7C"}},
};

// Every block size must give the same records, so CR LF pairs and lines that cross a block
// boundary are read as if the file were one block.
TEST(DataFile, LineRulesHoldForEveryBlockSize) {
    TempDir dir;
    for (const auto& c : LineCases) {
        const std::string path = dir.Write("BankData.csv", c.bytes);
        // Size 1 puts a boundary between any two bytes, so also between CR and LF and inside the
        // byte-order mark; 2, 3 and 5 move the boundaries to other places.
        for (const std::size_t blockSize : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                            std::size_t{5}, DataFile::DefaultBlockSize}) {
            EXPECT_EQ(ReadAll(path, blockSize), c.records)
                << c.name << ", block size " << blockSize;
        }
    }
}

// A line of a UTF-8 file that is not UTF-8, or holds a character CP932 cannot hold, stops the read
// with its number, after the lines before it; a character cut by a block boundary is read whole.
TEST(DataFile, Utf8LineThatCannotBeSearchedIsNamed) {
    // before holds the records delivered ahead of the bad line, failure the whole message in
    // UTF-8.
    struct Case {
        const char* name;
        std::string bytes;
        Records before;
        std::string failure;
    };
    const Case cases[] = {
        {"bytes that are not UTF-8",
         "\xEF\xBB\xBF"
         "a\r\nb\n\xE3\x81\r\nc",
         {"a", "b"},
         "データの 3 行目は UTF-8 として正しくありません"},
        {"a character CP932 has not",
         "\xEF\xBB\xBF"
         "a\r\r\nx\xED\x95\x9C\r\n",
         {"a", ""},
         "データの 3 行目の文字 U+D55C はシフト JIS (CP932) で書けません"},
        {"a character cut off by the end",
         "\xEF\xBB\xBF"
         "a\n\xE9\x8A",
         {"a"},
         "データの 2 行目は UTF-8 として正しくありません"},
        {"a byte-order mark inside",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a",
         {},
         "データの 1 行目の文字 U+FEFF はシフト JIS (CP932) で書けません"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.Write("BankData.csv", c.bytes);
        for (const std::size_t blockSize : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                            std::size_t{5}, DataFile::DefaultBlockSize}) {
            // Reading moves the file's position, so each block size needs a newly opened file.
            DataFile file(path);
            // Declared outside the try block so that the records collected before the exception
            // can still be compared after it.
            Records records;
            // Stays empty if nothing is thrown, which then differs from every expected message.
            std::string failure;
            try {
                ScanMatchingLines(file, {}, blockSize,
                                  [&](std::string_view line) { records.emplace_back(line); });
            } catch (const SearchError& error) {
                // The message is carried in CP932, while the expected texts here are UTF-8.
                failure = Cp932ToUtf8(error.what());
            }
            EXPECT_EQ(records, c.before) << c.name << ", block size " << blockSize;
            EXPECT_EQ(failure, c.failure) << c.name << ", block size " << blockSize;
        }
    }
}

TEST(DataFile, LineLongerThanManyBlocks) {
    TempDir dir;
    // 1 << 20 is 1,048,576 bytes. Starting at offset 3, the line touches 257 blocks of 4096 bytes,
    // so it has to be put together from many reads; the short lines around it show that its
    // neighbours stay intact.
    const std::string longLine(1 << 20, 'x');
    const std::string path = dir.Write("BankData.csv", "a\r\n" + longLine + "\r\nb");
    EXPECT_EQ(ReadAll(path, 4096), (Records{"a", longLine, "b"}));
}

struct FieldCase {
    std::string line;
    int index;
    std::string field;
};

// Missing fields and a negative index give an empty field, not an error. Quotes and spaces are
// kept as data, so index 0 of " 7 ,x" is " 7 " with both spaces.
const FieldCase FieldCases[] = {
    {"1,A,2,B", 0, "1"},
    {"1,A,2,B", 1, "A"},
    {"1,A,2,B", 3, "B"},
    {"1,A,2,B", 4, ""},
    {"1,A,2,B,extra,more", 4, "extra"},
    {"1,A", 2, ""},
    {"1,A", 3, ""},
    {",,,", 0, ""},
    {",,,", 3, ""},
    {"", 0, ""},
    {"", 3, ""},
    {"a,b", -1, ""},
    {"\"0001\",A", 0, "\"0001\""},
    {"a,b,", 2, ""},
    {" 7 ,x", 0, " 7 "},
    // A NUL inside a field ends that field; one right after a separator ends the line's fields.
    {std::string("ab\0cd,e", 7), 0, "ab"},
    {std::string("ab\0cd,e", 7), 1, "e"},
    {std::string("a,\0b,c", 6), 1, ""},
    {std::string("a,\0b,c", 6), 2, ""},
    {std::string("a,b\0,c", 6), 2, "c"},
};

TEST(ExtractField, PicksTheFieldOrNothing) {
    for (const auto& c : FieldCases) {
        EXPECT_EQ(ExtractField(c.line, ',', c.index), c.field)
            << "line '" << c.line << "' index " << c.index;
    }
}

// The one-pass split must give every field ExtractField gives: the table's lines and every line of
// up to six bytes over comma, NUL and a letter.
TEST(ExtractFields, EqualsExtractFieldForEachIndex) {
    std::vector<std::string> lines;
    for (const auto& c : FieldCases) {
        // Only the line is taken over; index and field are not used, as ExtractField gives the
        // expected value below.
        lines.push_back(c.line);
    }
    const char alphabet[] = {',', '\0', 'a'};
    for (int length = 0; length <= 6; ++length) {
        // Becomes 3 to the power of length; for length 0 it stays 1, which adds the empty line
        // once. Lengths 0 to 6 give 1093 lines together.
        int combinations = 1;
        for (int i = 0; i < length; ++i) {
            combinations *= 3;
        }
        for (int n = 0; n < combinations; ++n) {
            std::string line;
            // Reads n as a base-3 number, lowest digit first, so each n gives a different line.
            // For length 3, n = 5 has the digits 2, 1, 0 and gives 'a', NUL, comma.
            for (int i = 0, rest = n; i < length; ++i, rest /= 3) {
                line += alphabet[rest % 3];
            }
            lines.push_back(line);
        }
    }
    for (const std::string& line : lines) {
        std::string_view fields[4];
        // Four is the size of the array. A line with more fields must not run on into the last
        // one: for "1,A,2,B,extra,more" fields[3] is "B".
        ExtractFields(line, ',', fields, 4);
        for (int index = 0; index < 4; ++index) {
            EXPECT_EQ(fields[index], ExtractField(line, ',', index))
                << "line '" << line << "' index " << index;
        }
    }
}

}  // namespace
