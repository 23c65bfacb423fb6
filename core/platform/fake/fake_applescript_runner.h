#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/applescript_runner.h"

namespace tarnwick {

// An AppleScriptRunner for tests: the running applications are a set, each script text is
// answered from a table (or by a callback), and every script that was run is recorded.
class FakeAppleScriptRunner : public AppleScriptRunner {
public:
    std::set<std::string> running;                     // bundle identifiers
    std::map<std::string, AppleScriptResult> answers;  // by exact script text
    // Asked for scripts with no entry in `answers`; without it such scripts fail with no number.
    std::function<AppleScriptResult(const std::string&)> fallback;

    bool isApplicationRunning(const std::string& bundleIdentifier) override;
    AppleScriptResult run(const std::string& source) override;

    const std::vector<std::string>& scripts() const { return scripts_; }

    static AppleScriptResult answer(std::string text);
    static AppleScriptResult failure(std::optional<int> errorNumber);

private:
    std::vector<std::string> scripts_;
};

}  // namespace tarnwick
