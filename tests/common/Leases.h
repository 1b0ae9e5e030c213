#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

/// The inode of the file at path, or 0 when there is none.
inline ino_t InodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

/// Whether /proc/locks shows a lease on the file of inode, and with state given, one whose line
/// also holds that word (BREAKING, when a writer is breaking it).
inline bool Leased(ino_t inode, std::string_view state = {}) {
    std::ifstream locks("/proc/locks");
    // Appended piece by piece: GCC 12 sees a false overlap in ":" + std::string (-Wrestrict).
    std::string field = ":";
    field += std::to_string(inode);
    field += ' ';
    for (std::string line; std::getline(locks, line);) {
        if (line.find("LEASE") != std::string::npos && line.find(field) != std::string::npos &&
            line.find(state) != std::string::npos) {
            return true;
        }
    }
    return false;
}

/// The same for the file at path.
inline bool Leased(const std::string& path, std::string_view state = {}) {
    const ino_t inode = InodeOf(path);
    return inode != 0 && Leased(inode, state);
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

/// Whether a writer's change came while the read still held the file.
enum class WriterMet {
    ReadOver,  // the read was over (or its lease never showed) before the change
    TheRead,   // the change came while the read held its lease
};

/// Runs read while a writer waits for a lease on path to show and then makes change; says what
/// the writer met. A writer that would write first asks with an open that never waits, which a
/// lease refuses: that is how it knows the read still held the file.
template <typename Read>
WriterMet ChangeDuringRead(const std::string& path, FileChange change, Read&& read) {
    std::atomic<WriterMet> met = WriterMet::ReadOver;
    {
        // Joined however read ends, a throw included.
        const std::jthread writer([&path, change, &met](std::stop_token stop) {
            const ino_t inode = InodeOf(path);
            while (!stop.stop_requested() && !Leased(inode)) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            if (stop.stop_requested()) {
                return;
            }
            if (change == FileChange::Replaced) {
                ChangeFile(path, change);
                met = Leased(inode) ? WriterMet::TheRead : WriterMet::ReadOver;
                return;
            }
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
            } else if (errno == EWOULDBLOCK) {
                met = WriterMet::TheRead;
            }
            ChangeFile(path, change);
        });
        read();
    }
    return met;
}
