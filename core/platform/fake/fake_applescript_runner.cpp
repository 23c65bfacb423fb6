/*
 * Stands in for the interpreter in tests by looking scripts up as plain text; nothing is compiled
 * or run.
 */
#include "platform/fake/fake_applescript_runner.h"

namespace tarnwick {

bool FakeAppleScriptRunner::isApplicationRunning(const std::string& bundleIdentifier) {
    return running.count(bundleIdentifier) > 0;
}

// Records the script first, so failed ones are listed too. An exact entry in `answers` comes
// before `fallback`; one differing space is enough to miss it.
AppleScriptResult FakeAppleScriptRunner::run(const std::string& source) {
    scripts_.push_back(source);
    if (auto it = answers.find(source); it != answers.end()) return it->second;
    if (fallback) return fallback(source);
    return failure(std::nullopt);
}

AppleScriptResult FakeAppleScriptRunner::answer(std::string text) {
    AppleScriptResult result;
    result.succeeded = true;
    result.answer = std::move(text);
    return result;
}

AppleScriptResult FakeAppleScriptRunner::failure(std::optional<int> errorNumber) {
    AppleScriptResult result;
    result.errorNumber = errorNumber;
    result.errorMessage = "failed in a test";
    return result;
}

}  // namespace tarnwick
