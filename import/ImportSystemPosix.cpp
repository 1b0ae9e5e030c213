// The importer's system calls on Linux: reading the source's files, looking at the target, and
// writing the new file beside it, flushed to disk and renamed over it with the target's owner
// and mode, removed again when a signal ends the program meanwhile.

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "import/ImportError.h"
#include "import/ImportSystem.h"
#include "import/TargetFile.h"

namespace fs = std::filesystem;

namespace {

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

// Opened without waiting, so a FIFO put in a file's place is refused rather than waited on.
std::string ReadSourceFile(const fs::path& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) {
        const int cause = errno;
        throw ImportError(path.string() + " を読めません: " + std::strerror(cause));
    }
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw ImportError(path.string() + " はふつうのファイルではありません");
    }
    if (static_cast<std::uintmax_t>(st.st_size) > MaxInputBytes) {
        throw TooLarge(path.string(), static_cast<std::uintmax_t>(st.st_size));
    }
    // One byte of room past the size seen, to notice a file that grew since without copying
    // one that did not.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (bytes.size() > MaxInputBytes) {
                throw TooLarge(path.string(), bytes.size());
            }
            bytes.resize(bytes.size() + 64 * 1024);
        }
        const ssize_t got = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            const int cause = errno;
            if (cause == EINTR) {
                continue;
            }
            throw ImportError(path.string() + " を読めません: " + std::strerror(cause));
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    if (done > MaxInputBytes) {
        throw TooLarge(path.string(), done);
    }
    bytes.resize(done);
    return bytes;
}

namespace {

// Why the folder of a target cannot take the new file, with what to do instead.
std::string NotWritableMessage(const fs::path& folder, int error) {
    return folder.string() + " にファイルを書き込めません (" + std::strerror(error) +
           ")。\n"
           "インストールしたプログラムのデータを新しくするには sudo を付けて実行するか、\n"
           "プログラムのフォルダーを書き込めるところに写して、その BankData.csv を\n"
           "書き込み先に指定してください (mitsuketarou-import SOURCE FOLDER/BankData.csv)。";
}

// The temporary file of the write in progress, for RemovePendingWrite in a signal handler. Both
// are changed only while the signals that may run it are blocked (SignalsHeld).
std::array<char, PATH_MAX> g_pendingPath{};
volatile std::sig_atomic_t g_pending = 0;

// Blocks SIGINT, SIGTERM and SIGHUP while it lives, so that a temporary file and its note for
// the signal handler are made and dropped together.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        sigaddset(&held, SIGHUP);
        ::sigprocmask(SIG_BLOCK, &held, &m_before);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &m_before, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_before;
};

// ".NAME.XXXXXX" for mkstemp, with NAME cut (at a character boundary) where the whole would pass
// the folder's longest file name, so a target of any valid name can be written.
std::string TemporaryName(const fs::path& folder, const std::string& name) {
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t room = (longest > 0 ? static_cast<std::size_t>(longest) : 255) - 8;
    std::string kept = name;
    if (kept.size() > room) {
        kept.resize(room);
        while (!kept.empty() && (static_cast<unsigned char>(kept.back()) & 0xC0) == 0x80) {
            kept.pop_back();
        }
        if (!kept.empty() && static_cast<unsigned char>(kept.back()) >= 0xC0) {
            kept.pop_back();
        }
    }
    return "." + kept + ".XXXXXX";
}

// A new file beside the target, removed again unless it is renamed over the target, also when
// the program is ended by a signal meanwhile (see RemovePendingWrite).
class TemporaryFile {
public:
    TemporaryFile(const fs::path& folder, const fs::path& target) {
        std::string path = (folder / TemporaryName(folder, target.filename().string())).string();
        if (path.size() >= g_pendingPath.size()) {
            throw ImportError(folder.string() +
                              " に一時ファイルを作れません: " + std::strerror(ENAMETOOLONG));
        }
        const SignalsHeld held;
        m_fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (m_fd < 0) {
            const int cause = errno;
            if (cause == EACCES || cause == EPERM || cause == EROFS) {
                throw ImportError(NotWritableMessage(folder, cause));
            }
            if (cause == ENOENT) {
                throw ImportError("フォルダー " + folder.string() + " がありません");
            }
            throw ImportError(folder.string() +
                              " に一時ファイルを作れません: " + std::strerror(cause));
        }
        std::memcpy(g_pendingPath.data(), path.c_str(), path.size() + 1);
        g_pending = 1;
        m_path = std::move(path);
    }
    ~TemporaryFile() {
        if (!m_renamed) {
            const SignalsHeld held;
            if (m_fd >= 0) {
                ::close(m_fd);
            }
            ::unlink(m_path.c_str());
            g_pending = 0;
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }

    // Closes the file; false (errno set) when the system reports a failed write only now.
    bool Close() {
        const int fd = std::exchange(m_fd, -1);
        return ::close(fd) == 0;
    }

    // Puts the file in the target's place; the system's error number when it cannot, else 0.
    int RenameOver(const fs::path& target) {
        const SignalsHeld held;
        if (::rename(m_path.c_str(), target.c_str()) != 0) {
            return errno;
        }
        m_renamed = true;
        g_pending = 0;
        return 0;
    }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_renamed = false;
};

// A signal that ends the program takes the temporary file of a write in progress with it, and
// then ends the program as it would have without this handler.
extern "C" void EndOnSignal(int signal) {
    RemovePendingWrite();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

void RemoveTemporaryFileOnSignals() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        ::sigaction(signal, nullptr, &before);
        // A signal the caller ignores (nohup) stays ignored.
        if (before.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = EndOnSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

CurrentDirectory ReadCurrentDirectory(const std::string& target) {
    const std::string path = ResolveTarget(target);
    CurrentDirectory current;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int cause = errno;
        if (cause == ENOENT) {
            return current;
        }
        current.exists = true;
        current.reason = path + " を調べられません: " + std::strerror(cause);
        return current;
    }
    current.exists = true;
    if (S_ISDIR(st.st_mode)) {
        throw ImportError(path + " はフォルダーです");
    }
    // Only a file is replaced: renaming over a device, a pipe or a socket would put the
    // directory where the node was (as root, even over /dev/null).
    if (!S_ISREG(st.st_mode)) {
        throw ImportError(path + " はふつうのファイルではありません");
    }
    try {
        current.bytes = ReadSourceFile(path);
        current.read = true;
    } catch (const ImportError& error) {
        current.reason = error.what();
    }
    return current;
}

void WriteDirectoryFile(const std::string& targetPath, std::string_view bytes) {
    const fs::path target = ResolveTarget(targetPath);
    std::error_code error;
    if (fs::is_directory(target, error)) {
        throw ImportError(target.string() + " はフォルダーです");
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    // Only a file is replaced: renaming over a device, a pipe or a socket would put the
    // directory where the node was (as root, even over /dev/null).
    if (replacing && !S_ISREG(old.st_mode)) {
        throw ImportError(target.string() + " はふつうのファイルではありません");
    }

    TemporaryFile temporary(folder, target);
    // Called with errno as the system call left it, before anything else can change it.
    const auto fail = [&](int cause, const std::string& what) {
        throw ImportError(what + ": " + std::strerror(cause) + " (" + target.string() +
                          " はそのままです)");
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(temporary.Fd(), bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            const int cause = errno;
            if (cause == EINTR) {
                continue;
            }
            fail(cause, temporary.Path() + " に書き込めません");
        }
        done += static_cast<std::size_t>(wrote);
    }
    mode_t mode = 0;
    if (replacing) {
        mode = old.st_mode & 07777;
        // Running as root for an installed program keeps the file's owner; others cannot and
        // need not.
        if (::fchown(temporary.Fd(), old.st_uid, old.st_gid) != 0 && errno != EPERM) {
            const int cause = errno;
            fail(cause, temporary.Path() + " の持ち主を変えられません");
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(temporary.Fd(), mode) != 0) {
        const int cause = errno;
        fail(cause, temporary.Path() + " の許可を設定できません");
    }
    if (::fsync(temporary.Fd()) != 0) {
        const int cause = errno;
        fail(cause, temporary.Path() + " をディスクに書き出せません");
    }
    if (!temporary.Close()) {
        const int cause = errno;
        fail(cause, temporary.Path() + " を閉じられません");
    }
    if (const int cause = temporary.RenameOver(target); cause != 0) {
        throw ImportError(target.string() + " を置き換えられません: " + std::strerror(cause));
    }
    // The rename itself reaches the disk with the folder.
    const FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.Get() >= 0) {
        ::fsync(folderFd.Get());
    }
}

void RemovePendingWrite() noexcept {
    if (g_pending != 0) {
        ::unlink(g_pendingPath.data());
        g_pending = 0;
    }
}
