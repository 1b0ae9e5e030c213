#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

/// Where the credit line leads.
struct HomePage {
    /// What the desktop is handed: the configured web address, or the about page's address
    /// (LocalFileAt: a file address on Linux, the file's path in UTF-8 on Windows).
    std::string address;
    /// What a message names for it: the about page's file, or the web address.
    std::string shown;
};

/// The page the credit line opens: the web address the build was configured with, or else the
/// about page that comes with the program (so it opens offline).
HomePage MakerHomePage();

/// The same from given places: configuredAddress when it is not empty; else the first of
/// candidates (paths relative to programFolder, which ends in a separator) that is a file; the
/// first candidate when none is. Empty when there is neither an address nor a program folder.
HomePage MakerHomePageFor(std::string_view configuredAddress, const std::string& programFolder,
                          std::initializer_list<std::string_view> candidates);
