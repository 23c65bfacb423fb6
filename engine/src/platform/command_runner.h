#pragma once

#include <string>
#include <vector>

namespace tarnwick {

// What a command started by the engine gave back.
struct CommandOutput {
    bool started = false;  // false when it could not be started (not found, not executable)
    int exit_status = -1;  // its exit status; -1 when it did not exit normally
    std::string output;    // standard output as UTF-8, invalid sequences replaced
};

// Starts `name` through the search path (PATH) with `arguments`, an empty standard input and
// standard error discarded, and waits for it. No shell is involved: arguments pass unchanged.
CommandOutput run_command(const std::string& name, const std::vector<std::string>& arguments);

}  // namespace tarnwick
