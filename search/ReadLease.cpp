#include "search/ReadLease.h"

#include <fcntl.h>
#include <signal.h>

#include <cerrno>
#include <mutex>

#include "search/IoError.h"
#include "search/SearchError.h"

namespace {

// When a writer opens a leased file, the kernel tells the lease holder with SIGIO, whose default
// action ends the process. The holder needs no notice: it releases the lease when its read ends,
// and the writer's open goes on then. So SIGIO is ignored while any lease is held, and given back
// its default afterwards, so that programs started later (the shell open of the credit link)
// inherit nothing unusual. An ignored signal is dropped when it is raised, so it never interrupts
// a system call of another thread. A handler the program installed itself is left alone.
class LeaseSignal {
public:
    void Acquire() {
        const std::lock_guard lock(m_mutex);
        if (m_holders++ > 0) {
            return;
        }
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        struct sigaction previous {};
        ::sigaction(SIGIO, nullptr, &previous);
        m_ignored = previous.sa_handler == SIG_DFL && ::sigaction(SIGIO, &ignore, nullptr) == 0;
    }

    void Release() {
        const std::lock_guard lock(m_mutex);
        if (--m_holders > 0 || !m_ignored) {
            return;
        }
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        ::sigaction(SIGIO, &standard, nullptr);
        m_ignored = false;
    }

private:
    std::mutex m_mutex;
    int m_holders = 0;
    bool m_ignored = false;
};

LeaseSignal& Signal() {
    static LeaseSignal signal;
    return signal;
}

// Size and last-write time; the change time is left out because replacing the file by a rename
// changes it too, and a search reads the file it opened.
bool SameState(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

ReadLease::ReadLease(int fd) : m_fd(fd) {
    Signal().Acquire();
    if (::fcntl(m_fd, F_SETLEASE, F_RDLCK) == 0) {
        m_held = true;
    } else {
        const int err = errno;
        Signal().Release();
        // EAGAIN is the one refusal that speaks about the file: someone has it open for writing.
        if (err == EAGAIN) {
            throw SearchError(IoErrorMessage(IoError::SharingViolation));
        }
    }
    if (::fstat(m_fd, &m_start) != 0) {
        const int err = errno;
        Release();
        throw SearchError(SystemErrorMessage(err, {}));
    }
}

void ReadLease::CheckUnchanged() const {
    struct stat now {};
    if (::fstat(m_fd, &now) != 0) {
        throw SearchError(SystemErrorMessage(errno, {}));
    }
    if (!SameState(m_start, now)) {
        throw SearchError(IoErrorMessage(IoError::SharingViolation));
    }
}

ReadLease::~ReadLease() {
    Release();
}

void ReadLease::Release() noexcept {
    if (m_held) {
        ::fcntl(m_fd, F_SETLEASE, F_UNLCK);
        Signal().Release();
        m_held = false;
    }
}
