#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/TempDir.h"

/// What a program run by RunProgram left: its exit status (-1 when it did not exit), the signal
/// that ended it (0 when none did) and its output.
struct ProgramResult {
    int status = -1;
    int signal = 0;
    std::string out;
    std::string err;
};

/// The UID and GID of the unprivileged user a test may run a program as.
inline constexpr int NobodyId = 65534;

/// How RunProgram starts a program: where its standard output goes and the state it starts in.
struct Launch {
    bool asNobody = false;                  // drop root's rights first, for checks of file modes
    std::vector<std::string> environment;   // NAME=value settings added to the environment
    std::optional<std::string> stdoutPath;  // a file to write to instead of the capture
    bool closedPipe = false;                // standard output a pipe whose reader is gone
    int stdoutFd = -1;  // a descriptor (a pipe the test reads) as standard output; closed here
    bool ignoreSigpipe = false;
    rlim_t fileLimit = 0;                // RLIMIT_NOFILE when not 0
    std::string folder;                  // the current folder when not empty
    std::chrono::seconds deadline{120};  // a program still running then is killed
};

/// Runs program with args and no standard input, capturing both output streams (standard output
/// only when it goes to the capture), and waits for it to end, at most launch.deadline.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const Launch& launch = {}) {
    TempDir capture;
    const std::string outPath = launch.stdoutPath.value_or(capture.File("out"));
    const std::string errPath = capture.File("err");
    int pipeEnds[2] = {-1, -1};
    if (launch.closedPipe && ::pipe(pipeEnds) == 0) {
        ::close(pipeEnds[0]);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = launch.stdoutFd >= 0 ? launch.stdoutFd
                        : launch.closedPipe
                            ? pipeEnds[1]
                            : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0) {
            ::_exit(126);
        }
        // Nothing but the three standard streams stays open, so a file limit counts from 3.
        ::close_range(3, ~0u, 0);
        // Opened while still root, so that nobody can run it from a build tree under a folder
        // only its owner may enter (a clone in a mktemp -d folder, say).
        const int image = ::open(program.c_str(), O_PATH | O_CLOEXEC);
        if (!launch.folder.empty() && ::chdir(launch.folder.c_str()) != 0) {
            ::_exit(126);
        }
        ::signal(SIGPIPE, launch.ignoreSigpipe ? SIG_IGN : SIG_DFL);
        if (launch.fileLimit != 0) {
            const rlimit limit{launch.fileLimit, launch.fileLimit};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
                ::_exit(126);
            }
        }
        if (launch.asNobody && (::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)) {
            ::_exit(126);
        }
        for (const auto& variable : launch.environment) {
            ::putenv(const_cast<char*>(variable.c_str()));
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
    if (launch.closedPipe) {
        ::close(pipeEnds[1]);
    }
    if (launch.stdoutFd >= 0) {
        ::close(launch.stdoutFd);
    }
    const bool captured = !launch.stdoutPath && !launch.closedPipe && launch.stdoutFd < 0;
    ProgramResult result;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + launch.deadline;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            result.signal = SIGKILL;
            if (captured) {
                result.out = Slurp(outPath);
            }
            result.err =
                "the program did not end in " + std::to_string(launch.deadline.count()) + " s";
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (captured) {
        result.out = Slurp(outPath);
    }
    result.err = Slurp(errPath);
    return result;
}
