#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

/// The page the credit line opens: the web address the build was configured with, or else the
/// about page that comes with the program, as a file address (so it opens offline; on Windows
/// the file's path in UTF-8, which the shell opens with the program that shows pages).
std::string MakerHomePage();

/// The same from given places: configuredAddress when it is not empty; else the address
/// (LocalFileAt) of the first of candidates (paths relative to programFolder, which ends in a
/// separator) that is a file; the first candidate's when none is.
std::string MakerHomePageFor(std::string_view configuredAddress, const std::string& programFolder,
                             std::initializer_list<std::string_view> candidates);
