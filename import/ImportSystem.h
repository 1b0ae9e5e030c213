#pragma once

#include <filesystem>
#include <string>

// What the importer needs of the system, one file for each (ImportSystemPosix.cpp,
// ImportSystemWin32.cpp): reading a source's files here, and the target's calls that
// import/TargetFile.h declares.

/// The whole of the regular file at path, at most MaxInputBytes. Throws ImportError.
std::string ReadSourceFile(const std::filesystem::path& path);

/// Whether path (not followed when it is a link) belongs to the user who runs the import or to
/// root; true when nothing is there, and on Windows, whose links only the privileged may make.
bool OwnedByUserOrRoot(const std::filesystem::path& path);
