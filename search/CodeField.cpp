#include "search/CodeField.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "search/SearchError.h"
#include "text/Cp932.h"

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
    // Converted once: the message of every bad field shares them.
    static const std::string NotInteger = Utf8ToCp932("' は整数ではありません");
    static const std::string Ellipsis = Utf8ToCp932("…");
    // A field can be a whole file of one line (megabytes): the message names as much of it as a
    // reader takes in, so the error box opens at once and fits the screen. That is its first line
    // too: a field of line feeds (a file with LF line ends) would make a box of 64 lines, taller
    // than a screen. A line feed is never a trail byte, so the cut falls between characters.
    std::string_view shown = Cp932Prefix(text, ShownFieldLength);
    shown = shown.substr(0, shown.find('\n'));
    const bool cut = shown.size() < text.size();
    if (cut) {
        // A lead byte that ends the named part without its trail would take the first byte of
        // "…" as its trail and show as another character: such bytes are left out with the rest.
        std::vector<std::size_t> starts;  // where each character of shown starts
        for (std::size_t n = 0, at = 0; at < shown.size(); at = Cp932Prefix(shown, ++n).size()) {
            starts.push_back(at);
        }
        while (!starts.empty() && starts.back() + 1 == shown.size() &&
               Cp932Prefix(shown.back() + Ellipsis, 1).size() == 2) {
            shown.remove_suffix(1);
            starts.pop_back();
        }
    }
    std::string message = "'";
    message += shown;
    if (cut) {
        message += Ellipsis;
    }
    message += NotInteger;
    throw SearchError(message);
}

std::string FormatCode(int value, int minDigits) {
    // The magnitude as unsigned, so that the most negative value has one too.
    const auto magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    char digits[std::numeric_limits<unsigned>::digits10 + 1];
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    const auto length = static_cast<int>(end - digits);
    std::string shown;
    if (value < 0) {
        shown += '-';
    }
    shown.append(static_cast<std::size_t>(std::max(minDigits - length, 0)), '0');
    shown.append(digits, end);
    return shown;
}
