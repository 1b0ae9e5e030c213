/*
 * Checks that TerminalText puts one U+FFFD in place of each control character, with line feeds
 * spared on request.
 */
#include "text/TerminalText.h"

#include <gtest/gtest.h>

namespace {

struct TerminalCase {
    const char* name;
    std::string_view in;
    bool keepLineFeeds;
    std::string_view out;
};

// U+009B is two bytes, C2 9B, but yields one replacement; C2 A0 shares its lead byte and stays.
// Keeping line feeds does not spare a carriage return.
const TerminalCase TerminalCases[] = {
    {"plain text stays", "ﾐｽﾞﾎ 0001 銀行", false, "ﾐｽﾞﾎ 0001 銀行"},
    {"escape sequence", "a\x1B[2Jb", false, "a�[2Jb"},
    {"bell and DEL", "\x07x\x7F", false, "�x�"},
    {"C1 control in UTF-8 (CSI)",
     "a\xC2\x9B"
     "31m",
     false, "a�31m"},
    {"U+00A0 is no control", "a\xC2\xA0z", false, "a\xC2\xA0z"},
    {"line feed replaced", "a\nb", false, "a�b"},
    {"line feed kept", "a\nb\r", true, "a\nb�"},
};

TEST(TerminalText, ReplacesEveryControlCharacter) {
    for (const auto& c : TerminalCases) {
        EXPECT_EQ(TerminalText(c.in, c.keepLineFeeds), c.out) << c.name;
    }
}

}  // namespace
