#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/DirectoryImport.h"

// What the importer needs of the system, one file for each (DirectoryImportPosix.cpp,
// DirectoryImportWin32.cpp), with the refusal they share.

/// "WHAT が大きすぎます", for an input past MaxInputBytes.
ImportError TooLarge(const std::string& what, std::uintmax_t size);

/// The whole of the regular file at path, at most MaxInputBytes. Throws ImportError.
std::string ReadSourceFile(const std::filesystem::path& path);

/// Makes the signals (Linux) or console events (Windows) that end the program remove the
/// temporary file of a write in progress first.
void RemoveTemporaryFileOnSignals();
