// Preloaded into a program under test: its opens of the one file named by MITSUKETAROU_FAIL_OPEN
// fail with EMFILE, as when the process has used up its descriptors. Every other open goes on.

#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool Refused(const char* path) {
    const char* target = std::getenv("MITSUKETAROU_FAIL_OPEN");
    return target != nullptr && path != nullptr && std::strcmp(path, target) == 0;
}

mode_t ModeArgument(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

// Fails with EMFILE where the path is the refused one, else opens through the next definition of
// the named call, the system's.
template <typename Open, typename... Arguments>
int OpenUnlessRefused(const char* name, const char* path, Arguments... arguments) {
    if (Refused(path)) {
        errno = EMFILE;
        return -1;
    }
    return reinterpret_cast<Open>(::dlsym(RTLD_NEXT, name))(arguments...);
}

}  // namespace

// Each call reads its own mode: va_start works only in the function that takes the "...".
extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenUnlessRefused<int (*)(const char*, int, ...)>("open", path, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenUnlessRefused<int (*)(const char*, int, ...)>("open64", path, path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenUnlessRefused<int (*)(int, const char*, int, ...)>("openat", path, dir, path, flags,
                                                                  mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenUnlessRefused<int (*)(int, const char*, int, ...)>("openat64", path, dir, path,
                                                                  flags, mode);
}
}
