#pragma once

#include <string>
#include <string_view>

/// utf8 as UTF-16, the form of Windows' wide strings; each byte that is not well-formed UTF-8
/// becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

/// utf16 as UTF-8; a surrogate without its other half becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
