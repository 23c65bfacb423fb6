#pragma once

#include <memory>
#include <optional>
#include <string>

namespace tarnwick {

// How one AppleScript run ended.
struct AppleScriptResult {
    bool succeeded = false;             // ran to the end without an error
    std::optional<std::string> answer;  // the result as text; absent when there was none
    std::optional<int> errorNumber;  // on failure, the error number when the interpreter gave one
    std::string errorMessage;        // on failure, the interpreter's own words (for logs only)
};

// The system's AppleScript interpreter, run inside the application (macOS asks the user once per
// browser for Automation consent; a refusal is error -1743), and the running applications it may
// talk to. Where there is no AppleScript, no application counts as running and nothing is run.
class AppleScriptRunner {
public:
    virtual ~AppleScriptRunner() = default;
    // True when a running application has this bundle identifier.
    virtual bool isApplicationRunning(const std::string& bundleIdentifier) = 0;
    // Compiles and runs `source` synchronously and reports how it ended.
    virtual AppleScriptResult run(const std::string& source) = 0;
};

// The runner of this operating system.
std::unique_ptr<AppleScriptRunner> makeAppleScriptRunner();

}  // namespace tarnwick
