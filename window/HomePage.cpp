#include "window/HomePage.h"

#include <algorithm>

#include "platform/WinApi.h"
#include "search/DataFile.h"

namespace {

// The folder of the running program, with its trailing separator.
std::string ProgramFolder() {
    const std::string data = DataFilePath();
    return data.substr(0, data.size() - std::min(data.size(), DataFileName.size()));
}

}  // namespace

std::string MakerHomePageFor(std::string_view configuredAddress, const std::string& programFolder,
                             std::initializer_list<std::string_view> candidates) {
    if (!configuredAddress.empty()) {
        return std::string(configuredAddress);
    }
    if (programFolder.empty() || candidates.size() == 0) {
        return {};  // the program's own folder is unknown, and the current one plays no part
    }
    for (const std::string_view candidate : candidates) {
        const LocalFile page = LocalFileAt(programFolder + std::string(candidate));
        if (page.isFile) {
            return page.address;
        }
    }
    // Nothing there: the installed place all the same, for the desktop to report.
    return LocalFileAt(programFolder + std::string(*candidates.begin())).address;
}

std::string MakerHomePage() {
    return MakerHomePageFor(MITSUKETAROU_HOME_PAGE, ProgramFolder(),
                            {MITSUKETAROU_ABOUT_INSTALLED, MITSUKETAROU_ABOUT_BUILT});
}
