#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TempDir.h"

/// What a program run by RunProgram left: its exit status (-1 when it did not exit) and output.
struct ProgramResult {
    int status = -1;
    std::string out;
    std::string err;
};

/// The UID and GID of the unprivileged user a test may run a program as.
inline constexpr int NobodyId = 65534;

/// Runs program with args and no standard input, capturing both output streams; asNobody drops
/// root's rights first, for checks that root would pass regardless of file modes.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                bool asNobody = false) {
    TempDir capture;
    const std::string outPath = capture.File("out");
    const std::string errPath = capture.File("err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // Opened while still root, so that nobody can run it from a build tree under a folder
        // only its owner may enter (a clone in a mktemp -d folder, say).
        const int image = ::open(program.c_str(), O_PATH | O_CLOEXEC);
        if (asNobody && (::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)) {
            ::_exit(126);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::fexecve(image, argv.data(), environ);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(outPath), slurp(errPath)};
}
