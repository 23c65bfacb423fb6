#pragma once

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
std::unique_ptr<CommandRunner> makeCommandRunner();

}  // namespace tarnwick
