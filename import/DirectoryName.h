#pragma once

// The directory's form of what a source gives: codes, kana names and written names.

#include <cstddef>
#include <string>
#include <string_view>

/// Whether code is width ASCII digits, as a bank code (4) and a branch code (3) are.
bool IsDigits(const std::string& code, std::size_t width);

/// A name in the directory's form, CP932: half-width katakana with ﾞ ﾟ apart, large kana for
/// small ones and "-" for the long-vowel mark, ASCII for full-width letters, digits and signs.
/// Throws ImportError naming the first character that has no such form, or a comma.
std::string DirectoryName(std::string_view kana);

/// A written name in the directory's form: CP932, as written; empty for an empty name. Throws
/// ImportError naming the first character CP932 cannot hold, a control character, or a comma.
std::string WrittenDirectoryName(std::string_view name);
