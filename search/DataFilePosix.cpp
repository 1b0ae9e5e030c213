// The directory file's system calls on Linux: the open with a read lease, the reads, the
// program's own path and the errno table of the failure messages.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "search/DataFile.h"
#include "search/IoError.h"
#include "search/ReadLease.h"
#include "search/SearchError.h"

struct DataFile::SystemFile {
    int fd = -1;
    std::optional<ReadLease> lease;

    ~SystemFile() {
        lease.reset();
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

namespace {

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

}  // namespace

std::string DataFilePath() {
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
    exe += DataFileName;
    return exe;
}

DataFile::DataFile(const std::string& path) : m_path(path), m_file(std::make_unique<SystemFile>()) {
    // O_NONBLOCK keeps a FIFO without a writer from hanging the open; it is refused below.
    m_file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_file->fd < 0) {
        throw SearchError(SystemErrorMessage(errno, path));
    }
    struct stat info {};
    if (::fstat(m_file->fd, &info) != 0) {
        throw SearchError(SystemErrorMessage(errno, path));
    }
    if (!S_ISREG(info.st_mode)) {
        throw SearchError(IoErrorMessage(IoError::AccessDenied));
    }
    m_file->lease.emplace(m_file->fd);
}

DataFile::~DataFile() = default;

std::size_t DataFile::ReadBytes(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(m_file->fd, buffer, size);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw SearchError(SystemErrorMessage(errno, m_path));
        }
        if (count == 0) {
            // The end of the file: a file written to meanwhile ends the read with a failure.
            m_file->lease->CheckUnchanged();
            return 0;
        }
        return static_cast<std::size_t>(count);
    }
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
