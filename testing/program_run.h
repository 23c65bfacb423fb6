#pragma once

// Runs of built programs the way a user or a script starts them: one run to its end with its
// streams captured, or a child left running with its streams sent to files.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::testing {

struct ProgramRun {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs `path` with `args` and the current environment plus `extraEnv`, standard input from
// /dev/null, to its end. With `closedStdout` the program's standard output is a pipe whose reading
// end is already closed.
ProgramRun runProgram(const std::string& path, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& extraEnv = {},
                      bool closedStdout = false);

// A child process (found through PATH) started with its standard output and error sent to files
// (or /dev/null); SIGKILLed and reaped on destruction unless it has already been waited for.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& stdoutFile,
                 const std::filesystem::path& stderrFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Waits up to `limit` for the child to end; its wait status, or nothing when it still runs.
    std::optional<int> wait(std::chrono::milliseconds limit);

private:
    pid_t pid_ = -1;
};

}  // namespace tarnwick::testing
