#include "search/CodeDisplay.h"

#include <gtest/gtest.h>

#include <vector>

#include "search/CodeField.h"
#include "search/SearchError.h"

namespace {

// What the field shows as through the general conversion, or its failure message.
std::string Shown(std::string_view field, int minDigits, bool direct) {
    try {
        return direct ? ShowCodeField(field, minDigits)
                      : FormatCode(ConvertCodeField(field), minDigits);
    } catch (const SearchError& error) {
        return std::string("failure: ") + error.what();
    }
}

// Every field of up to five bytes over digits, space, sign and hex prefix, and the edges of nine
// and ten digits, shows as the conversion and FormatCode show it.
TEST(ShowCodeField, ShowsWhatConversionAndFormattingShow) {
    std::vector<std::string> fields = {"000000000",  "999999999",   "123456789",  "0000000001",
                                       "1234567890", "2147483648",  "9999999999", "00000000012",
                                       "0x1F",       "-2147483648", "$0"};
    const std::string alphabet = "019 -x";
    for (std::size_t length = 0; length <= 5; ++length) {
        std::size_t combinations = 1;
        for (std::size_t i = 0; i < length; ++i) {
            combinations *= alphabet.size();
        }
        for (std::size_t n = 0; n < combinations; ++n) {
            std::string field;
            for (std::size_t i = 0, rest = n; i < length; ++i, rest /= alphabet.size()) {
                field += alphabet[rest % alphabet.size()];
            }
            fields.push_back(field);
        }
    }
    for (const std::string& field : fields) {
        for (const int minDigits : {3, 4}) {
            EXPECT_EQ(Shown(field, minDigits, true), Shown(field, minDigits, false))
                << "field '" << field << "' digits " << minDigits;
        }
    }
}

TEST(ShowCodeField, PadsAndTrimsPlainDigits) {
    const struct {
        std::string_view field;
        int minDigits;
        std::string_view shown;
    } cases[] = {{"5", 4, "0005"},      {"0005", 4, "0005"}, {"00005", 4, "0005"},
                 {"12345", 4, "12345"}, {"0", 3, "000"},     {"0000", 3, "000"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ShowCodeField(c.field, c.minDigits), c.shown) << c.field;
    }
}

}  // namespace
