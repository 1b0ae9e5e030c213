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
    namespace fs = std::filesystem;
    for (const std::string_view candidate : candidates) {
        const fs::path path = fs::path(programFolder) / candidate;
        std::error_code error;
        if (fs::is_regular_file(path, error)) {
            const fs::path canonical = fs::canonical(path, error);
            return FileUrl(error ? path.lexically_normal().native() : canonical.native());
        }
    }
    // Nothing there: the installed place all the same, for the desktop to report.
    if (candidates.size() == 0) {
        return {};
    }
    return FileUrl((fs::path(programFolder) / *candidates.begin()).lexically_normal().native());
}

std::string MakerHomePage() {
    return MakerHomePageFor(MITSUKETAROU_HOME_PAGE, ProgramFolder(),
                            {MITSUKETAROU_ABOUT_INSTALLED, MITSUKETAROU_ABOUT_BUILT});
}
