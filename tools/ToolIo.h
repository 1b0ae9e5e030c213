#pragma once

#include <cstddef>
#include <string>
#include <vector>

/// The command line as UTF-8 texts, the program's name first: on Windows read wide from the
/// system (so Japanese arguments arrive whatever the code page), elsewhere argv as it is.
class Utf8CommandLine {
public:
    /// Takes the command line that main was given.
    Utf8CommandLine(int argc, char** argv);
    Utf8CommandLine(const Utf8CommandLine&) = delete;
    Utf8CommandLine& operator=(const Utf8CommandLine&) = delete;

    /// The number of texts, as argc.
    int Count() const { return static_cast<int>(m_texts.size()); }
    /// The texts as argv, ending in a null pointer.
    char** Arguments() { return m_pointers.data(); }

private:
    std::vector<std::string> m_texts;
    std::vector<char*> m_pointers;
};

/// Readies the standard streams for UTF-8 text written byte for byte, for as long as it exists:
/// on Windows binary mode (line ends stay LF, as on Linux), a UTF-8 console with escape sequences
/// on, the console's own settings given back at the end.
class ToolStreams {
public:
    ToolStreams();
    ~ToolStreams();
    ToolStreams(const ToolStreams&) = delete;
    ToolStreams& operator=(const ToolStreams&) = delete;

private:
    // The console's settings to give back (Windows only).
    [[maybe_unused]] unsigned m_outputCodePage = 0;
    [[maybe_unused]] unsigned long m_errorMode = 0;
    [[maybe_unused]] bool m_errorModeSet = false;
};

/// Lets standard output take writes of up to size bytes at once where it is a pipe and the
/// system allows it.
void EnlargeStandardOutput(std::size_t size);

/// Writes data to standard output, all of it; returns 0, or the errno of the failure (EPIPE when
/// the reader is gone).
int WriteStandardOutput(const char* data, std::size_t size);

/// Whether standard error is a terminal (a console on Windows).
bool StandardErrorIsTerminal();
