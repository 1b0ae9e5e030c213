#pragma once

#include <string>
#include <string_view>

// Text at the Windows API, which speaks UTF-16 (wchar_t is 16 bits there). The program's texts
// are CP932 and its paths UTF-8; they are turned into wide text here and nowhere else.

/// CP932 bytes as wide text; bytes that do not decode become U+FFFD.
std::wstring WideFromCp932(std::string_view cp932);

/// UTF-8 as wide text; bytes that are not UTF-8 become U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);

/// Wide text as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

/// Wide text as CP932 bytes. Throws EncodingError for a character CP932 cannot hold.
std::string Cp932FromWide(std::wstring_view wide);

/// Whether every character of wide can be written in CP932.
bool FitsCp932(std::wstring_view wide);
