// Preloaded into the importer under test: with MITSUKETAROU_STALL_FSYNC set, fsync waits a minute
// before it goes on, so a test can end the import while its new file sits beside the target.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

extern "C" int fsync(int fd) {
    if (std::getenv("MITSUKETAROU_STALL_FSYNC") != nullptr) {
        ::sleep(60);
    }
    return reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"))(fd);
}
