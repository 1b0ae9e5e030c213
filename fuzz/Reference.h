#pragma once

// Plain, slow restatements of the directory rules, written apart from the program's code so the
// fuzzers and the tests can hold one against the other. They share only the conditions' struct and
// the CP932 converters, which have a fuzzer of their own.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/Matching.h"
#include "text/Cp932.h"
#include "text/Utf8.h"

namespace reference {

/// The records of a whole file: a CR ends a line and takes one LF right after it along; a lone LF
/// ends a line too; Ctrl-Z ends the data; a last line needs no line end.
inline std::vector<std::string> Lines(std::string_view bytes) {
    const auto stop = bytes.find('\x1A');
    if (stop != std::string_view::npos) {
        bytes = bytes.substr(0, stop);
    }
    std::vector<std::string> lines;
    std::string current;
    bool open = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            lines.push_back(current);
            current.clear();
            open = false;
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        } else {
            current += bytes[i];
            open = true;
        }
    }
    if (open) {
        lines.push_back(current);
    }
    return lines;
}

/// What a search reads of a whole file: its records, and the failure of a record that cannot be
/// read. A file that starts with the UTF-8 byte-order mark is UTF-8 after it, and each record is
/// its CP932 form; the first one that is not UTF-8, or holds a character CP932 cannot hold, ends
/// the records with a message that names its number (from 1).
struct Text {
    std::vector<std::string> lines;
    std::string failure;
};

inline Text Read(std::string_view bytes) {
    constexpr std::string_view Mark = "\xEF\xBB\xBF";
    if (!bytes.starts_with(Mark)) {
        return {Lines(bytes), {}};
    }
    Text text;
    const std::vector<std::string> lines = Lines(bytes.substr(Mark.size()));
    for (std::size_t number = 1; number <= lines.size(); ++number) {
        try {
            text.lines.push_back(Utf8ToCp932(lines[number - 1]));
        } catch (const EncodingError& error) {
            const std::string line = std::to_string(number);
            text.failure =
                error.CodePoint() == EncodingError::InvalidUtf8
                    ? Utf8ToCp932("データの " + line + " 行目は UTF-8 として正しくありません")
                    : Utf8ToCp932("データの " + line + " 行目の文字 " +
                                  CodePointName(error.CodePoint()) +
                                  " はシフト JIS (CP932) で書けません");
            break;
        }
    }
    return text;
}

/// Field index of line: the line with one comma appended, then an imagined NUL; fields split at
/// commas, a NUL right after a comma ends the fields, a NUL inside a field ends that field.
inline std::string Field(std::string_view line, int index) {
    if (index < 0) {
        return {};
    }
    std::string text(line);
    text += ',';
    text += '\0';
    std::size_t start = 0;
    for (int field = 0;; ++field) {
        std::size_t comma = start;
        while (text[comma] != ',') {
            ++comma;
        }
        if (field == index) {
            std::string value = text.substr(start, comma - start);
            return value.substr(0, value.find('\0'));
        }
        if (text[comma + 1] == '\0') {
            return {};
        }
        start = comma + 1;
    }
}

/// A code field as an integer: spaces, then a signed decimal or an unsigned hexadecimal number
/// after $, x, X, 0x or 0X (up to FFFFFFFF, read as two's complement), nothing after it.
inline std::optional<std::int32_t> Integer(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    std::string_view rest = text.substr(i);
    auto allOf = [](std::string_view digits, std::string_view set) {
        return !digits.empty() && digits.find_first_not_of(set) == std::string_view::npos;
    };
    int base = 10;
    bool negative = false;
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        base = 16;
        rest.remove_prefix(2);
    } else if (rest.starts_with("$") || rest.starts_with("x") || rest.starts_with("X")) {
        base = 16;
        rest.remove_prefix(1);
    } else if (rest.starts_with("+") || rest.starts_with("-")) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (!allOf(rest, base == 16 ? "0123456789abcdefABCDEF" : "0123456789")) {
        return std::nullopt;
    }
    const auto start = rest.find_first_not_of('0');
    rest = start == std::string_view::npos ? std::string_view("0") : rest.substr(start);
    if (rest.size() > 10) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : rest) {
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    if (base == 16) {
        return value > 0xFFFFFFFFu ? std::nullopt
                                   : std::optional<std::int32_t>(static_cast<std::int32_t>(
                                         static_cast<std::uint32_t>(value)));
    }
    if (value > (negative ? 2147483648u : 2147483647u)) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value)
                                              : static_cast<std::int64_t>(value));
}

/// value with at least digits digits, zeros after the minus sign.
inline std::string Padded(std::int32_t value, int digits) {
    const std::int64_t wide = value;
    std::string magnitude = std::to_string(wide < 0 ? -wide : wide);
    while (static_cast<int>(magnitude.size()) < digits) {
        magnitude.insert(magnitude.begin(), '0');
    }
    return (wide < 0 ? "-" : "") + magnitude;
}

/// The conversion failure's message for text (CP932): text is named by its longest start of at
/// most 64 characters, without a line feed, that decodes to a start of what the whole text decodes
/// to, with "…" after it when that is not all of it, and the "…" still reads as "…".
inline std::string NotAnInteger(std::string_view text) {
    const auto characters = [](std::string_view utf8) {
        std::size_t count = 0;
        for (const char c : utf8) {
            count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }
        return count;
    };
    const std::string whole = Cp932ToUtf8(text);
    std::size_t length = std::min<std::size_t>(text.size(), 2 * 64);
    for (;; --length) {
        const std::string_view candidate = text.substr(0, length);
        const std::string start = Cp932ToUtf8(candidate);
        const bool cut = length < text.size();
        if (characters(start) <= 64 && whole.starts_with(start) &&
            candidate.find('\n') == std::string_view::npos &&
            (!cut || Cp932ToUtf8(std::string(candidate) + "\x81\x63") == start + "\u2026")) {
            break;
        }
    }
    std::string named(text.substr(0, length));
    if (length < text.size()) {
        named += "\x81\x63";  // …
    }
    // は整数ではありません
    return "'" + named +
           "' \x82\xCD\x90\xAE\x90\x94\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
}

/// What a search of a whole file gives: its rows, and the failure that stopped it, if any.
struct Search {
    std::vector<std::vector<std::string>> rows;
    std::string failure;
};

/// Searches bytes with conditions already in search form (codes equal, names contained; a written
/// name through its own WrittenCondition in the written field). A row is the four shown texts and
/// the two written names.
inline Search Run(std::string_view bytes, const SearchConditions& conditions) {
    const std::string* const wanted[4] = {&conditions.bankCode, &conditions.bankName,
                                          &conditions.branchCode, &conditions.branchName};
    Search result;
    const Text text = Read(bytes);
    for (const auto& line : text.lines) {
        bool match = true;
        for (int k = 0; k < 4 && match; ++k) {
            const std::string& condition = *wanted[k];
            if (condition.empty()) {
                continue;
            }
            // A written name looks in the written name, field 4 or 5, where the line has one.
            const auto& written = k == 1 ? conditions.bankWritten : conditions.branchWritten;
            if (k % 2 == 1 && written && !Field(line, k == 1 ? 4 : 5).empty()) {
                match = written->FoundIn(Field(line, k == 1 ? 4 : 5));
                continue;
            }
            const std::string field = Field(line, k);
            match = k % 2 == 0 ? field == condition : field.find(condition) != std::string::npos;
        }
        if (!match) {
            continue;
        }
        std::vector<std::string> row;
        for (int k = 0; k < 4; ++k) {
            const std::string field = Field(line, k);
            if (k % 2 == 1) {
                row.push_back(field);
                continue;
            }
            const auto value = Integer(field);
            if (!value) {
                result.failure = NotAnInteger(field);
                return result;
            }
            row.push_back(Padded(*value, k == 0 ? 4 : 3));
        }
        row.push_back(Field(line, 4));
        row.push_back(Field(line, 5));
        result.rows.push_back(row);
    }
    result.failure = text.failure;
    return result;
}

}  // namespace reference
