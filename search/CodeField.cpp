#include "CodeField.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>

#include "SearchError.h"

namespace {

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

std::optional<int> ParseHex(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        const auto digit = HexDigit(c);
        if (!digit) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint64_t>(*digit);
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            return std::nullopt;
        }
    }
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

std::optional<int> ParseDecimal(std::string_view digits, bool negative) {
    if (digits.empty()) {
        return std::nullopt;
    }
    const std::int64_t limit = negative
                                   ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                   : std::numeric_limits<int>::max();
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        if (value > limit) {
            return std::nullopt;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

std::optional<int> Parse(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    if (text.empty()) {
        return std::nullopt;
    }
    switch (text.front()) {
        case '+':
        case '-':
            return ParseDecimal(text.substr(1), text.front() == '-');
        case '$':
        case 'x':
        case 'X':
            return ParseHex(text.substr(1));
        case '0':
            if (text.size() > 1 && (text[1] == 'x' || text[1] == 'X')) {
                return ParseHex(text.substr(2));
            }
            break;
        default:
            break;
    }
    return ParseDecimal(text, false);
}

}  // namespace

int ConvertCodeField(std::string_view text) {
    if (const auto value = Parse(text)) {
        return *value;
    }
    // 'text' は整数ではありません
    throw SearchError(
        "'" + std::string(text) +
        "' \x82\xCD\x90\xAE\x90\x94\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1");
}

std::string FormatCode(int value, int minDigits) {
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof buffer, "%.*d", minDigits, value);
    return std::string(buffer, static_cast<std::size_t>(length));
}
