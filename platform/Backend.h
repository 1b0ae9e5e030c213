#pragma once

#include <string>

// What each backend supplies to the layer's shared code (platform/*.cpp): the few answers that
// differ by system. Only the layer itself sees this.

/// What the desktop's shell is handed to open the local file at the absolute path (the system's
/// form): a file address on Linux, the path itself on Windows.
std::string ShellAddressOfFile(const std::string& path);
