#pragma once

#include <filesystem>
#include <string_view>

/// The file system path of a path text in UTF-8. A plain std::string would be taken in the
/// system's code page on Windows; elsewhere the bytes stay as they are.
inline std::filesystem::path Utf8Path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
