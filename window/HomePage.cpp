#include "window/HomePage.h"

#include "platform/WinApi.h"
#include "search/DataFile.h"

HomePage MakerHomePageFor(std::string_view configuredAddress, const std::string& programFolder,
                          std::initializer_list<std::string_view> candidates) {
    if (!configuredAddress.empty()) {
        return {std::string(configuredAddress), std::string(configuredAddress)};
    }
    if (programFolder.empty() || candidates.size() == 0) {
        return {};  // the program's own folder is unknown, and the current one plays no part
    }
    for (const std::string_view candidate : candidates) {
        const LocalFile page = LocalFileAt(programFolder + std::string(candidate));
        if (page.isFile) {
            return {page.address, page.path};
        }
    }
    // Nothing there: the installed place all the same, for the desktop to report.
    const LocalFile page = LocalFileAt(programFolder + std::string(*candidates.begin()));
    return {page.address, page.path};
}

HomePage MakerHomePage() {
    return MakerHomePageFor(MITSUKETAROU_HOME_PAGE, ProgramFolder(),
                            {MITSUKETAROU_ABOUT_INSTALLED, MITSUKETAROU_ABOUT_BUILT});
}
