#include "search/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "search/IoError.h"
#include "search/SearchError.h"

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

std::string_view ExtractField(std::string_view line, char separator, int index) {
    if (index < 0) {
        return {};
    }
    // The line is read as if one separator and a NUL followed it, so a line with k separators has
    // fields 0 to k, and a NUL right after a separator ends the fields early.
    std::size_t start = 0;
    for (int field = 0;; ++field) {
        auto stop = line.find(separator, start);
        if (stop == std::string_view::npos) {
            stop = line.size();
        }
        if (field == index) {
            const auto text = line.substr(start, stop - start);
            return text.substr(0, text.find('\0'));
        }
        if (stop == line.size() || (stop + 1 < line.size() && line[stop + 1] == '\0')) {
            return {};
        }
        start = stop + 1;
    }
}

void ExtractFields(std::string_view line, char separator, std::string_view* fields, int count) {
    std::size_t start = 0;
    int field = 0;
    for (; field < count; ++field) {
        auto stop = line.find(separator, start);
        if (stop == std::string_view::npos) {
            stop = line.size();
        }
        const auto text = line.substr(start, stop - start);
        fields[field] = text.substr(0, text.find('\0'));
        if (stop == line.size() || (stop + 1 < line.size() && line[stop + 1] == '\0')) {
            ++field;
            break;
        }
        start = stop + 1;
    }
    for (; field < count; ++field) {
        fields[field] = {};
    }
}

DataFile::DataFile(const std::string& path) : m_path(path) {
    // O_NONBLOCK keeps a FIFO without a writer from hanging the open; it is refused below.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) {
        throw SearchError(SystemErrorMessage(errno, path));
    }
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        const int err = errno;
        ::close(m_fd);
        throw SearchError(SystemErrorMessage(err, path));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(m_fd);
        throw SearchError(IoErrorMessage(IoError::AccessDenied));
    }
    try {
        m_lease.emplace(m_fd);
    } catch (...) {
        ::close(m_fd);
        throw;
    }
}

DataFile::~DataFile() {
    m_lease.reset();
    ::close(m_fd);
}

std::size_t DataFile::ReadBytes(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(m_fd, buffer, size);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw SearchError(SystemErrorMessage(errno, m_path));
        }
        if (count == 0) {
            // The end of the file: a file written to meanwhile ends the read with a failure.
            m_lease->CheckUnchanged();
            return 0;
        }
        return static_cast<std::size_t>(count);
    }
}
