#include "window/HomePage.h"

#include <filesystem>
#include <system_error>

#include "search/DataFile.h"

namespace {

namespace fs = std::filesystem;

bool Unreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
           byte == '~' || byte == '/';
}

// Paths from bytes (the system's on Linux, UTF-8 on Windows) and back, losing nothing either way.
fs::path PathOf(std::string_view bytes) {
    return fs::path(std::u8string(bytes.begin(), bytes.end()));
}

std::string BytesOf(const std::u8string& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// What the desktop is handed to open the page at path: on Windows the path itself (UTF-8), which
// the shell opens with the program that shows pages; elsewhere its file address.
std::string PageAddress(const fs::path& path) {
#ifdef _WIN32
    return BytesOf(path.u8string());
#else
    return FileUrl(BytesOf(path.u8string()));
#endif
}

// The page at path: what the desktop is handed, and its name as the system writes it.
HomePage FilePage(const fs::path& path) {
    return {PageAddress(path), BytesOf(path.u8string())};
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
            url += '%';
            url += Hex[byte >> 4];
            url += Hex[byte & 0x0F];
        }
    }
    return url;
}

HomePage MakerHomePageFor(std::string_view configuredAddress, const std::string& programFolder,
                          std::initializer_list<std::string_view> candidates) {
    if (!configuredAddress.empty()) {
        return {std::string(configuredAddress), std::string(configuredAddress)};
    }
    if (programFolder.empty()) {
        return {};  // the program's own folder is unknown, and the current one plays no part
    }
    for (const std::string_view candidate : candidates) {
        const fs::path path = PathOf(programFolder) / PathOf(candidate);
        std::error_code error;
        if (fs::is_regular_file(path, error)) {
            const fs::path canonical = fs::canonical(path, error);
            return FilePage(error ? path.lexically_normal() : canonical);
        }
    }
    // Nothing there: the installed place all the same, for the desktop to report.
    if (candidates.size() == 0) {
        return {};
    }
    return FilePage((PathOf(programFolder) / PathOf(*candidates.begin())).lexically_normal());
}

HomePage MakerHomePage() {
    return MakerHomePageFor(MITSUKETAROU_HOME_PAGE, ProgramFolder(),
                            {MITSUKETAROU_ABOUT_INSTALLED, MITSUKETAROU_ABOUT_BUILT});
}
