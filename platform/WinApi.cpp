/*
 * Tells whether a shell result means success, and spells a path as a file address byte by byte,
 * whatever its encoding.
 */
#include "platform/WinApi.h"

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
