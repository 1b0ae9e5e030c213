#include "import/DirectoryName.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "import/ImportError.h"
#include "tests/common/Sjis.h"

namespace {

struct NameCase {
    const char* name;
    std::string_view kana;
    std::string_view directory;
};

TEST(DirectoryName, WritesNamesInTheDirectoryForm) {
    const NameCase cases[] = {
        {"voiced kana apart", "ガギグゲゴパピプペポ", "ｶﾞｷﾞｸﾞｹﾞｺﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ"},
        {"vu", "ヴ", "ｳﾞ"},
        {"every small kana large", "ァィゥェォャュョッ", "ｱｲｳｴｵﾔﾕﾖﾂ"},
        {"half-width small kana large too", "ｧｨｩｪｫｬｭｮｯ", "ｱｲｳｴｵﾔﾕﾖﾂ"},
        {"long-vowel marks", "ー－ｰ", "---"},
        {"full-width ASCII", "ＡＺ０９．（）／　", "AZ09.()/ "},
        {"hiragana", "ぎんこう", "ｷﾞﾝｺｳ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DirectoryName(c.kana), Sjis(c.directory)) << c.name;
    }
}

TEST(DirectoryName, RefusesWhatTheFileCannotHold) {
    const NameCase cases[] = {
        {"kanji", "本店", "\"本\" (U+672C)"},
        {"small ke", "ヶ", "\"ヶ\" (U+30F6)"},
        {"small wa", "ヮ", "\"ヮ\" (U+30EE)"},
        {"emoji", "ア😀", "\"😀\" (U+1F600)"},
        {"line feed", "ア\nイ", "(U+000A)"},
        {"comma", "ア,イ", "コンマ"},
        {"empty", "", "空"},
    };
    for (const auto& c : cases) {
        try {
            DirectoryName(c.kana);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const ImportError& error) {
            EXPECT_NE(std::string(error.what()).find(c.directory), std::string::npos)
                << c.name << ": " << error.what();
        }
    }
}

}  // namespace
