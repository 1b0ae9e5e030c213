// The search's system calls on Linux, all in this file: the data file's open, reads and read
// lease, a file's last-write time, the program's own path, and what an errno means to the user.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <memory>
#include <mutex>

#include "search/DataFile.h"
#include "search/FileTime.h"
#include "search/IoError.h"
#include "search/SearchError.h"

#ifdef MITSUKETAROU_SYSTEM_HOOK
// One test program builds this file with stand-ins for the calls that touch the data file, so
// that it can make them fail anywhere in a read.
#include "tests/search/SystemHook.h"
#define SYSTEM_CALL(call) system_hook::call
#else
#define SYSTEM_CALL(call) ::call
#endif

namespace {

// A read lease keeps a writer's open waiting until the lease is given up; the kernel tells the
// holder with a signal. A writer must never wait for a search (the tool's reader may not read
// for minutes), so the lease is given up in the signal handler itself, the moment the writer
// asks, and the read that follows ends in the sharing failure. The handler finds the lease by
// its descriptor among the ones held now; it uses lock-free atomics and fcntl, which may be
// called in a signal handler.
struct LeaseSlot {
    std::atomic<int> fd{-1};
    std::atomic<bool> broken{false};
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// More searches at once than any caller makes; one more reads without a lease.
constexpr int LeaseSlotCount = 32;
LeaseSlot g_leases[LeaseSlotCount];

void OnLeaseBreak(int, siginfo_t* info, void*) {
    // A lease break comes as POLL_MSG; any other SIGIO is none of the search's business.
    if (info->si_code != POLL_MSG) {
        return;
    }
    const int savedErrno = errno;
    for (LeaseSlot& slot : g_leases) {
        if (slot.fd.load() == info->si_fd) {
            ::fcntl(info->si_fd, F_SETLEASE, F_UNLCK);
            slot.broken.store(true);
        }
    }
    errno = savedErrno;
}

// The handler stands for SIGIO while any lease is held; afterwards the signal gets back what it
// had, so programs started later (the shell open of the credit link) inherit nothing unusual. A
// handler the program installed itself is left alone, and the search then takes no lease.
class LeaseSignal {
public:
    bool Acquire() {
        const std::lock_guard lock(m_mutex);
        if (m_holders > 0) {
            ++m_holders;
            return true;
        }
        struct sigaction previous {};
        if (::sigaction(SIGIO, nullptr, &previous) != 0 || (previous.sa_flags & SA_SIGINFO) != 0 ||
            (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN)) {
            return false;
        }
        struct sigaction handler {};
        handler.sa_sigaction = OnLeaseBreak;
        // Restarted, so that the signal cuts short no system call of the search's thread.
        handler.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&handler.sa_mask);
        if (::sigaction(SIGIO, &handler, nullptr) != 0) {
            return false;
        }
        m_previous = previous;
        m_holders = 1;
        return true;
    }

    void Release() {
        const std::lock_guard lock(m_mutex);
        if (--m_holders == 0) {
            ::sigaction(SIGIO, &m_previous, nullptr);
        }
    }

private:
    std::mutex m_mutex;
    int m_holders = 0;
    struct sigaction m_previous {};
};

LeaseSignal& Signal() {
    static LeaseSignal signal;
    return signal;
}

LeaseSlot* ClaimLeaseSlot(int fd) {
    for (LeaseSlot& slot : g_leases) {
        int free = -1;
        if (slot.fd.compare_exchange_strong(free, fd)) {
            return &slot;
        }
    }
    return nullptr;
}

void FreeLeaseSlot(LeaseSlot& slot) {
    slot.fd.store(-1);
    slot.broken.store(false);
}

// Size and last-write time; the change time is left out because replacing the file by a rename
// changes it too, and a search reads the file it opened.
bool SameState(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A missing file in an existing folder is "file not found"; when the folder itself is missing the
// path is at fault. A name with no folder part is in the current folder; an empty name names no
// file at all.
IoError NotFoundError(const std::string& path) {
    if (path.empty()) {
        return IoError::PathNotFound;
    }
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    return IsFolder(folder) ? IoError::FileNotFound : IoError::PathNotFound;
}

SearchError SharingViolation() {
    return SearchError(IoErrorMessage(IoError::SharingViolation));
}

}  // namespace

// The open file: its descriptor, the lease held on it, and its state when the read began.
struct DataFile::SystemFile {
    int fd = -1;
    LeaseSlot* lease = nullptr;
    struct stat start {};

    SystemFile() = default;
    SystemFile(const SystemFile&) = delete;
    SystemFile& operator=(const SystemFile&) = delete;
    ~SystemFile() {
        ReleaseLease();
        if (fd >= 0) {
            ::close(fd);
        }
    }

    // Takes a read lease when the system grants one. Throws the sharing failure when someone has
    // the file open for writing; any other refusal (a file the user does not own, a file system
    // without leases) leaves the read to go on without one.
    void TakeLease() {
        LeaseSlot* slot = ClaimLeaseSlot(fd);
        if (slot == nullptr) {
            return;
        }
        if (!Signal().Acquire()) {
            FreeLeaseSlot(*slot);
            return;
        }
        // The notice comes as SIGIO with the descriptor, to this thread only: the program's other
        // threads are never interrupted by it.
        if (::fcntl(fd, F_SETSIG, SIGIO) == 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
            const f_owner_ex owner{F_OWNER_TID, ::gettid()};
            ::fcntl(fd, F_SETOWN_EX, &owner);
            lease = slot;
            return;
        }
        const int err = errno;
        FreeLeaseSlot(*slot);
        Signal().Release();
        // EAGAIN is the one refusal that speaks about the file: someone has it open for writing.
        if (err == EAGAIN) {
            throw SharingViolation();
        }
    }

    void ReleaseLease() noexcept {
        if (lease != nullptr) {
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
            FreeLeaseSlot(*lease);
            lease = nullptr;
            Signal().Release();
        }
    }

    bool LeaseBroken() const { return lease != nullptr && lease->broken.load(); }
};

std::string ProgramFolder() {
    std::string exe(4096, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", exe.data(), exe.size());
        if (length < 0) {
            return {};
        }
        if (static_cast<std::size_t>(length) < exe.size()) {
            exe.resize(static_cast<std::size_t>(length));
            break;
        }
        exe.resize(exe.size() * 2);
    }
    const auto slash = exe.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    exe.resize(slash + 1);
    return exe;
}

DataFile::DataFile(const std::string& path) : m_path(path), m_file(std::make_unique<SystemFile>()) {
    // O_NONBLOCK keeps a FIFO without a writer from hanging the open; it is refused below.
    m_file->fd = SYSTEM_CALL(open)(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_file->fd < 0) {
        throw SearchError(SystemErrorMessage(errno, path));
    }
    struct stat info {};
    if (SYSTEM_CALL(fstat)(m_file->fd, &info) != 0) {
        throw SearchError(SystemErrorMessage(errno, path));
    }
    if (!S_ISREG(info.st_mode)) {
        throw SearchError(IoErrorMessage(IoError::AccessDenied));
    }
    m_file->TakeLease();
    // The state to compare with at the end is taken under the lease, so no write falls between.
    if (SYSTEM_CALL(fstat)(m_file->fd, &m_file->start) != 0) {
        throw SearchError(SystemErrorMessage(errno, path));
    }
}

DataFile::~DataFile() = default;

std::size_t DataFile::ReadBytes(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t count = SYSTEM_CALL(read)(m_file->fd, buffer, size);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw SearchError(SystemErrorMessage(errno, m_path));
        }
        // What was read after a writer broke the lease may already be the writer's.
        if (m_file->LeaseBroken()) {
            throw SharingViolation();
        }
        if (count == 0) {
            CheckUnchanged();
            return 0;
        }
        return static_cast<std::size_t>(count);
    }
}

void DataFile::CheckUnchanged() const {
    if (m_file->LeaseBroken()) {
        throw SharingViolation();
    }
    struct stat now {};
    if (SYSTEM_CALL(fstat)(m_file->fd, &now) != 0) {
        throw SearchError(SystemErrorMessage(errno, m_path));
    }
    if (!SameState(m_file->start, now)) {
        throw SharingViolation();
    }
}

std::optional<LocalDateTime> FileWrittenAt(const std::string& path) {
    struct stat info {};
    std::tm local{};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !::localtime_r(&info.st_mtime, &local)) {
        return std::nullopt;
    }
    return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     local.tm_sec};
}

// The one place where Linux errors meet the reader's failure table. Anything not listed is
// reported with its own errno as "I/O エラー (n)".
std::string SystemErrorMessage(int err, const std::string& path) {
    switch (err) {
        case ENOENT:
            return IoErrorMessage(NotFoundError(path));
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return IoErrorMessage(IoError::PathNotFound);
        case EMFILE:
        case ENFILE:
            return IoErrorMessage(IoError::TooManyOpenFiles);
        case EACCES:
        case EPERM:
        case EISDIR:
            return IoErrorMessage(IoError::AccessDenied);
        case EAGAIN:
            // Refused for now because another process holds the file (a write lease).
            return IoErrorMessage(IoError::SharingViolation);
        default:
            return NumberedIoErrorMessage(err);
    }
}
