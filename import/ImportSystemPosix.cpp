// The importer's system calls on Linux: reading the source's files, looking at the target, and
// writing the new file beside it, flushed to disk and renamed over it with the target's owner,
// mode, ACL and extended attributes, removed again when a signal ends the program meanwhile.

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

// The temporary file of the write in progress, for RemovePendingWrite in a signal handler: its
// name in the folder open as g_pendingFolder. They are changed only while the signals that may
// run it are blocked (SignalsHeld). The name is taken relative to the open folder, so the file is
// found and removed also when the folder was renamed meanwhile.
std::array<char, NAME_MAX + 1> g_pendingName{};
volatile std::sig_atomic_t g_pendingFolder = -1;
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

// ".NAME.XXXXXX", with NAME cut (at a character boundary) where the whole would pass the
// folder's longest file name, so a target of any valid name can be written; the X's are for
// TemporaryFile to fill.
std::string TemporaryName(int folder, const std::string& name) {
    const long longest = ::fpathconf(folder, _PC_NAME_MAX);
    const std::size_t room =
        std::min<std::size_t>(longest > 0 ? static_cast<std::size_t>(longest) : 255, NAME_MAX) - 8;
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

// A new file beside the target, made in the open folder, removed again unless it is renamed over
// the target, also when the program is ended by a signal meanwhile (see RemovePendingWrite).
class TemporaryFile {
public:
    TemporaryFile(int folderFd, const fs::path& folder, const fs::path& target)
        : m_folderFd(folderFd) {
        std::string name = TemporaryName(folderFd, target.filename().string());
        std::random_device random;
        constexpr std::string_view Letters =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        const SignalsHeld held;
        for (int attempt = 0; m_fd < 0; ++attempt) {
            for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
                name[i] = Letters[random() % Letters.size()];
            }
            m_fd = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (m_fd >= 0 || (errno == EEXIST && attempt < 100)) {
                continue;
            }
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
        std::memcpy(g_pendingName.data(), name.c_str(), name.size() + 1);
        g_pendingFolder = folderFd;
        g_pending = 1;
        m_path = (folder / name).string();
        m_name = std::move(name);
    }
    ~TemporaryFile() {
        if (!m_renamed) {
            const SignalsHeld held;
            if (m_fd >= 0) {
                ::close(m_fd);
            }
            ::unlinkat(m_folderFd, m_name.c_str(), 0);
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

    // Puts the file in the place of name in the folder; the system's error number when it
    // cannot, else 0.
    int RenameOver(const std::string& name) {
        const SignalsHeld held;
        if (::renameat(m_folderFd, m_name.c_str(), m_folderFd, name.c_str()) != 0) {
            return errno;
        }
        m_renamed = true;
        g_pending = 0;
        return 0;
    }

private:
    int m_folderFd;
    std::string m_name;
    std::string m_path;
    int m_fd = -1;
    bool m_renamed = false;
};

// Gives the file open as to the extended attributes of the file open as from, the POSIX ACL
// (system.posix_acl_access) among them; after the mode is set, since setting the mode rewrites
// the ACL's mask. Attributes only a privileged process may set (security.*, trusted.*) are kept
// where the system lets this process set them. Returns 0, or the error and the attribute's name.
std::pair<int, std::string> CopyAttributes(int from, int to) {
    std::vector<char> names;
    for (;;) {
        const ssize_t size = ::flistxattr(from, nullptr, 0);
        if (size < 0) {
            return {errno == ENOTSUP ? 0 : errno, {}};
        }
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = size == 0 ? 0 : ::flistxattr(from, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) {
            return {errno, {}};
        }
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        ssize_t size = 0;
        for (;;) {
            size = ::fgetxattr(from, name.c_str(), nullptr, 0);
            if (size < 0) {
                break;
            }
            value.resize(static_cast<std::size_t>(size));
            size = size == 0 ? 0 : ::fgetxattr(from, name.c_str(), value.data(), value.size());
            if (size >= 0 || errno != ERANGE) {
                break;
            }
        }
        if (size < 0) {
            if (errno == ENODATA) {
                continue;  // removed meanwhile
            }
            return {errno, name};
        }
        if (::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0) {
            const int cause = errno;
            const bool privileged = name.starts_with("security.") || name.starts_with("trusted.");
            if (privileged && (cause == EPERM || cause == ENOTSUP)) {
                continue;
            }
            return {cause, name};
        }
    }
    return {0, {}};
}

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
    const std::string name = target.filename().string();
    // Everything happens in the folder as it is opened here: the temporary file is made, renamed
    // and, on failure, removed there, also when the folder is renamed meanwhile.
    const FileDescriptor folderFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.Get() < 0) {
        const int cause = errno;
        if (cause == ENOENT) {
            throw ImportError("フォルダー " + folder.string() + " がありません");
        }
        throw ImportError(folder.string() + " を開けません: " + std::strerror(cause));
    }
    struct stat old {};
    const bool replacing = ::fstatat(folderFd.Get(), name.c_str(), &old, 0) == 0;
    // Only a file is replaced: renaming over a device, a pipe or a socket would put the
    // directory where the node was (as root, even over /dev/null).
    if (replacing && !S_ISREG(old.st_mode)) {
        throw ImportError(target.string() + " はふつうのファイルではありません");
    }

    TemporaryFile temporary(folderFd.Get(), folder, target);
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
    if (replacing) {
        // The ACL and the other extended attributes go with the mode, so whoever the old file
        // let in (and only they) can read the new one.
        const FileDescriptor oldFd(
            ::openat(folderFd.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        // One who may not read the old file replaces it with a file of their own (the owner
        // stays only for root as well).
        const int openError = oldFd.Get() >= 0 ? 0 : errno;
        const auto [cause, attribute] =
            oldFd.Get() >= 0 ? CopyAttributes(oldFd.Get(), temporary.Fd())
                             : std::pair<int, std::string>(
                                   openError == EACCES || openError == EPERM ? 0 : openError, "");
        if (cause != 0) {
            fail(cause, target.string() + " の拡張属性 " + attribute + " を写せません");
        }
    }
    if (::fsync(temporary.Fd()) != 0) {
        const int cause = errno;
        fail(cause, temporary.Path() + " をディスクに書き出せません");
    }
    if (!temporary.Close()) {
        const int cause = errno;
        fail(cause, temporary.Path() + " を閉じられません");
    }
    // A folder renamed or removed meanwhile is not where the user asked for the file.
    struct stat opened {};
    struct stat named {};
    if (::fstat(folderFd.Get(), &opened) != 0 || ::stat(folder.c_str(), &named) != 0 ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
        throw ImportError("フォルダー " + folder.string() +
                          " が書き込みの途中で移されたか消されたので、何も書き込んでいません");
    }
    if (const int cause = temporary.RenameOver(name); cause != 0) {
        throw ImportError(target.string() + " を置き換えられません: " + std::strerror(cause));
    }
    // The rename itself reaches the disk with the folder.
    const FileDescriptor syncFd(::openat(folderFd.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (syncFd.Get() >= 0) {
        ::fsync(syncFd.Get());
    }
}

void RemovePendingWrite() noexcept {
    if (g_pending != 0) {
        ::unlinkat(g_pendingFolder, g_pendingName.data(), 0);
        g_pending = 0;
    }
}

bool OwnedByUserOrRoot(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return true;  // nothing there to belong to anyone
    }
    return st.st_uid == 0 || st.st_uid == ::geteuid();
}
