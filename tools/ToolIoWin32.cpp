// The tools' standard streams and command line on Windows: the wide command line, UTF-8 bytes
// out (the console set to UTF-8 while the tool runs), binary mode.

#include <windows.h>
// After windows.h, which they build on.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "text/WideText.h"
#include "tools/ToolIo.h"

Utf8CommandLine::Utf8CommandLine(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide != nullptr) {
        for (int i = 0; i < count; ++i) {
            m_texts.push_back(Utf8FromWide(wide[i]));
        }
        ::LocalFree(wide);
    } else {
        m_texts.assign(argv, argv + argc);
    }
    for (std::string& text : m_texts) {
        m_pointers.push_back(text.data());
    }
    m_pointers.push_back(nullptr);
}

ToolStreams::ToolStreams() {
    // Bytes go out as they are: no CR added before LF, so output and files match the Linux tool's.
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // A console shows the UTF-8 bytes as text only with its output code page set to UTF-8; the
    // console is shared with the shell, so its page is given back when the tool ends.
    DWORD mode = 0;
    const bool console = ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
                         ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode);
    if (console) {
        m_outputCodePage = ::GetConsoleOutputCP();
        ::SetConsoleOutputCP(CP_UTF8);
    }
    // The importer's progress line rewrites itself with escape sequences.
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD errorMode = 0;
    if (::GetConsoleMode(error, &errorMode)) {
        m_errorMode = errorMode;
        m_errorModeSet =
            ::SetConsoleMode(error, errorMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    }
}

ToolStreams::~ToolStreams() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (m_outputCodePage != 0) {
        ::SetConsoleOutputCP(m_outputCodePage);
    }
    if (m_errorModeSet) {
        ::SetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), m_errorMode);
    }
}

void EnlargeStandardOutput(std::size_t) {
    // A Windows pipe's buffer is set by whoever made it.
}

int WriteStandardOutput(const char* data, std::size_t size) {
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    while (size > 0) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1U << 30));
        DWORD written = 0;
        if (!::WriteFile(out, data, chunk, &written, nullptr)) {
            switch (::GetLastError()) {
                case ERROR_BROKEN_PIPE:
                case ERROR_NO_DATA:
                    return EPIPE;
                case ERROR_DISK_FULL:
                case ERROR_HANDLE_DISK_FULL:
                    return ENOSPC;
                default:
                    return EIO;
            }
        }
        data += written;
        size -= written;
    }
    return 0;
}

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
