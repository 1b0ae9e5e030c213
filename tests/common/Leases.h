#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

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

/// How a writer changes a file while a search reads it.
enum class FileChange {
    Truncated,  // cut to its first 10 bytes
    Grown,      // a line 0001,X,003,Y added at the end
    Replaced,   // another file, of the line 0001,X,004,Y, renamed over it
};

/// Makes change to the file at path.
inline void ChangeFile(const std::string& path, FileChange change) {
    switch (change) {
        case FileChange::Truncated:
            (void)::truncate(path.c_str(), 10);
            break;
        case FileChange::Grown:
            std::ofstream(path, std::ios::binary | std::ios::app) << "0001,X,003,Y\r\n";
            break;
        case FileChange::Replaced: {
            const std::string next = path + ".new";
            std::ofstream(next, std::ios::binary) << "0001,X,004,Y\r\n";
            ::rename(next.c_str(), path.c_str());
            break;
        }
    }
}

/// Runs read while a writer waits for a lease on path and then makes change; whether the writer
/// got to it while read ran (when not, the read was over before a lease showed).
template <typename Read>
bool ChangedDuringRead(const std::string& path, FileChange change, Read&& read) {
    std::atomic<bool> stop = false;
    std::atomic<bool> sawLease = false;
    std::thread writer([&] {
        while (!stop && !Leased(path)) {
            std::this_thread::yield();
        }
        if (!stop) {
            sawLease = true;
            ChangeFile(path, change);
        }
    });
    read();
    stop = true;
    writer.join();
    return sawLease;
}
