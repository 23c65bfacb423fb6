#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

// What a tool started by absolute path gave back.
struct CommandResult {
    bool started = false;  // false when the tool could not be started (missing, not executable)
    int exitStatus = -1;   // the exit status; -1 when it did not exit normally
    std::string output;    // standard output, as bytes
    std::string
        errorOutput;  // standard error, as bytes ("codesign -dvv" and "osascript" answer there)
    bool timedOut = false;   // it ran past the time limit and was killed, with its process group
    bool truncated = false;  // it printed past the output limit and was killed
};

// How long a tool may run and how much it may print (on each stream) before it is killed with
// everything it started: a hung systemctl, an abandoned password dialog or a tool that prints
// without end must never hold a worker thread or the application's memory.
struct CommandLimits {
    std::chrono::milliseconds timeout = std::chrono::minutes(2);
    std::size_t maxOutputBytes = 16u << 20;
};

// Starts outside tools by absolute path ("/bin/ps", "/bin/launchctl", "/usr/bin/codesign",
// "/usr/bin/osascript") with an empty standard input, waits for them and captures standard
// output and standard error separately. Never runs a shell: arguments are passed as they are.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // Runs the tool at `path` with `arguments` (not including argv[0]) and waits for it.
    virtual CommandResult run(const std::string& path,
                              const std::vector<std::string>& arguments) = 0;
};

// The command runner of this operating system.
std::unique_ptr<CommandRunner> makeCommandRunner(CommandLimits limits = {});

}  // namespace tarnwick
