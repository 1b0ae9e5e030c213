#include "platform/WinApi.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/Backend.h"
#include "search/FileTime.h"

bool ShellSucceeded(HINSTANCE result) {
    return reinterpret_cast<std::uintptr_t>(result) > 32;
}

namespace {

bool Unreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
           byte == '~' || byte == '/';
}

}  // namespace

std::string FileUrl(std::string_view path) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (Unreserved(byte)) {
            url += c;
        } else {
            // The high half comes first, so a space (0x20) becomes %20. The unsigned byte keeps
            // both indexes within 0 to 15.
            url += '%';
            url += Hex[byte >> 4];
            url += Hex[byte & 0x0F];
        }
    }
    return url;
}

int FileAge(const std::string& path) {
    const std::optional<LocalDateTime> written = FileWrittenAt(path);
    return written ? PackDateTime(*written) : -1;
}

LocalFile LocalFileAt(const std::string& path) {
    // The path's bytes are the system's form on Linux and UTF-8 on Windows; as a UTF-8 path the
    // standard library keeps the bytes on Linux and widens them on Windows.
    namespace fs = std::filesystem;
    const fs::path given(std::u8string(path.begin(), path.end()));
    std::error_code error;
    const bool isFile = fs::is_regular_file(given, error);
    fs::path plain = isFile ? fs::canonical(given, error) : fs::path();
    if (!isFile || error) {
        plain = fs::absolute(given, error).lexically_normal();
        if (error) {
            plain = given.lexically_normal();
        }
    }
    const std::u8string bytes = plain.u8string();
    const std::string shown(bytes.begin(), bytes.end());
    return {ShellAddressOfFile(shown), shown, isFile};
}
