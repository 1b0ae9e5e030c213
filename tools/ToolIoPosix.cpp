// The tools' standard streams and command line on Linux.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tools/ToolIo.h"

Utf8CommandLine::Utf8CommandLine(int argc, char** argv) : m_texts(argv, argv + argc) {
    // Taken only once m_texts is complete, since adding strings later could move them and leave
    // these pointers dangling.
    for (std::string& text : m_texts) {
        m_pointers.push_back(text.data());
    }
    m_pointers.push_back(nullptr);
}

ToolStreams::ToolStreams() = default;

ToolStreams::~ToolStreams() = default;

void EnlargeStandardOutput(std::size_t size) {
    struct stat info {};
    // Only a pipe has a capacity to set; if the system refuses, the pipe keeps its size.
    if (::fstat(STDOUT_FILENO, &info) == 0 && S_ISFIFO(info.st_mode)) {
        ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(size));
    }
}

int WriteStandardOutput(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size);
        if (written < 0) {
            // A signal arrived before any byte was written, so the same range is tried again.
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // A write may be partial: 10 of 25 bytes taken leaves 15 for the next round.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}
