#pragma once

// Stand-ins for the system calls that the search makes on the data file. One test program builds
// search/DataFilePosix.cpp with MITSUKETAROU_SYSTEM_HOOK, so that these are called in place of
// the system's; each passes its call on to the system unless the test has put a function in its
// place.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace system_hook {

int open(const char* path, int flags);
ssize_t read(int fd, void* buffer, std::size_t size);
int fstat(int fd, struct stat* info);

/// What the test puts in place of each call; an empty function passes the call on.
struct Stand {
    std::function<int(const char* path, int flags)> open;
    std::function<ssize_t(int fd, void* buffer, std::size_t size)> read;
    std::function<int(int fd, struct stat* info)> fstat;
};

/// The stand-ins in force; a test sets them and clears them again.
Stand& Stands();

}  // namespace system_hook
