// Preloaded into the importer under test: with MITSUKETAROU_STALL_FSYNC set, fsync waits before
// it goes on, so a test can end the import, or move its folder, while its new file sits beside
// the target. It waits a minute, or, with MITSUKETAROU_STALL_UNTIL naming a file, until that file
// exists.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

extern "C" int fsync(int fd) {
    if (std::getenv("MITSUKETAROU_STALL_FSYNC") != nullptr) {
        const char* until = std::getenv("MITSUKETAROU_STALL_UNTIL");
        for (int waited = 0; waited < 60000; waited += 5) {
            if (until != nullptr && ::access(until, F_OK) == 0) {
                break;
            }
            ::usleep(5000);
        }
    }
    return reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"))(fd);
}
