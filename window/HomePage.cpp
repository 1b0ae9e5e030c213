#include "window/HomePage.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "search/DataFile.h"

namespace {

bool Unreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
           byte == '~' || byte == '/';
}

// The folder of the running program, with its trailing '/'.
std::string ProgramFolder() {
    const std::string data = DataFilePath();
    return data.substr(0, data.size() - std::min(data.size(), DataFileName.size()));
}

namespace fs = std::filesystem;

// Paths are the system's bytes on Linux and UTF-8 on Windows.
fs::path PathOf(std::string_view path) {
#ifdef _WIN32
    return fs::path(std::u8string(path.begin(), path.end()));
#else
    return fs::path(path);
#endif
}

// What the desktop is handed to open the page at path: on Windows the path itself (UTF-8), which
// the shell opens with the program that shows pages; elsewhere its file address.
std::string PageAddress(const fs::path& path) {
#ifdef _WIN32
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
#else
    return FileUrl(path.native());
#endif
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

std::string MakerHomePageFor(std::string_view configuredAddress, const std::string& programFolder,
                             std::initializer_list<std::string_view> candidates) {
    if (!configuredAddress.empty()) {
        return std::string(configuredAddress);
    }
    if (programFolder.empty()) {
        return {};  // the program's own folder is unknown, and the current one plays no part
    }
    for (const std::string_view candidate : candidates) {
        const fs::path path = PathOf(programFolder) / PathOf(candidate);
        std::error_code error;
        if (fs::is_regular_file(path, error)) {
            const fs::path canonical = fs::canonical(path, error);
            return PageAddress(error ? path.lexically_normal() : canonical);
        }
    }
    // Nothing there: the installed place all the same, for the desktop to report.
    if (candidates.size() == 0) {
        return {};
    }
    return PageAddress((PathOf(programFolder) / PathOf(*candidates.begin())).lexically_normal());
}

std::string MakerHomePage() {
    return MakerHomePageFor(MITSUKETAROU_HOME_PAGE, ProgramFolder(),
                            {MITSUKETAROU_ABOUT_INSTALLED, MITSUKETAROU_ABOUT_BUILT});
}
