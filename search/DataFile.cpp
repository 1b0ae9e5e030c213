#include "search/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "search/IoError.h"
#include "search/SearchError.h"

namespace {

constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char CtrlZ = '\x1A';

// The first CR or Ctrl-Z in [begin, end), or end. Two memchr passes beat one byte loop by far.
const char* FindLineStop(const char* begin, const char* end) {
    const auto* cr = static_cast<const char*>(std::memchr(begin, CarriageReturn, end - begin));
    const char* limit = cr ? cr : end;
    const auto* ctrlZ = static_cast<const char*>(std::memchr(begin, CtrlZ, limit - begin));
    return ctrlZ ? ctrlZ : limit;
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

DataFile::DataFile(const std::string& path, std::size_t blockSize)
    : m_path(path), m_blockSize(std::max<std::size_t>(blockSize, 1)) {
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
            // The end of the file, for both ways of reading it; a file written to meanwhile
            // ends the read with a failure before its last line is used.
            m_lease->CheckUnchanged();
            return 0;
        }
        return static_cast<std::size_t>(count);
    }
}

bool DataFile::Fill() {
    while (m_pos == m_end) {
        if (m_atEnd) {
            return false;
        }
        if (m_block.empty()) {
            m_block.resize(m_blockSize);
        }
        const std::size_t count = ReadBytes(m_block.data(), m_block.size());
        if (count == 0) {
            m_atEnd = true;
            return false;
        }
        m_pos = 0;
        m_end = count;
    }
    return true;
}

bool DataFile::ReadLine(std::string& line) {
    line.clear();
    if (m_skipLf) {
        m_skipLf = false;
        if (Fill() && m_block[m_pos] == LineFeed) {
            ++m_pos;
        }
    }
    if (!Fill()) {
        return false;
    }
    for (;;) {
        const char* begin = m_block.data() + m_pos;
        const char* end = m_block.data() + m_end;
        const char* stop = FindLineStop(begin, end);
        line.append(begin, stop);
        if (stop != end) {
            if (*stop == CtrlZ) {
                // Nothing from the Ctrl-Z on is data; a Ctrl-Z at the start of a line leaves no
                // record behind.
                m_atEnd = true;
                m_pos = m_end;
                return !line.empty();
            }
            m_pos = static_cast<std::size_t>(stop - m_block.data()) + 1;
            m_skipLf = true;
            return true;
        }
        m_pos = m_end;
        if (!Fill()) {
            return true;
        }
    }
}
