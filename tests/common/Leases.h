#pragma once

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <string_view>

/// Whether /proc/locks shows a lease on the file at path, and with state given, one whose line
/// also holds that word (BREAKING, when a writer is breaking it).
inline bool Leased(const std::string& path, std::string_view state = {}) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    std::ifstream locks("/proc/locks");
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    for (std::string line; std::getline(locks, line);) {
        if (line.find("LEASE") != std::string::npos && line.find(inode) != std::string::npos &&
            line.find(state) != std::string::npos) {
            return true;
        }
    }
    return false;
}
