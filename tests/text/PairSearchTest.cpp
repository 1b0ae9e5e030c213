#include "text/PairSearch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The first place of the pair, looked for one place at a time.
const char* Slowly(const std::string& text, char first, char second) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == first && text[i + 1] == second) {
            return text.data() + i;
        }
    }
    return nullptr;
}

// Every length around the 16-byte steps, the pair at every place (or nowhere), with the first
// byte alone, the second byte alone and the pair's bytes the other way round around it.
TEST(FindPair, FindsThePairWhereverItStands) {
    const char first = '\x89';
    const char second = '\xE0';
    for (std::size_t length = 0; length <= 40; ++length) {
        for (std::size_t place = 0; place <= length; ++place) {
            std::string text(length, '\xB1');
            for (std::size_t i = 0; i < length; ++i) {
                text[i] = "\x89\xB1\xE0\xE0\x89"[i % 5];
            }
            if (place + 1 < length) {
                text[place] = first;
                text[place + 1] = second;
            }
            const char* found = FindPair(text.data(), text.data() + text.size(), first, second);
            EXPECT_EQ(found, Slowly(text, first, second)) << length << " " << place;
        }
    }
}

TEST(FindPair, StopsAtTheEndItIsGiven) {
    const std::string text = std::string(30, 'a') + "xy";
    // The pair starts at the last byte given: its second byte is not part of the range.
    EXPECT_EQ(FindPair(text.data(), text.data() + 31, 'x', 'y'), nullptr);
    EXPECT_EQ(FindPair(text.data(), text.data() + 32, 'x', 'y'), text.data() + 30);
    EXPECT_EQ(FindPair(text.data(), text.data(), 'a', 'a'), nullptr);
    // Overlapping candidates: the first place wins.
    EXPECT_EQ(FindPair(text.data(), text.data() + text.size(), 'a', 'a'), text.data());
}

}  // namespace
