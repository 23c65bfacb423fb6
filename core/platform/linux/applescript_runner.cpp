#include "platform/applescript_runner.h"

namespace tarnwick {
namespace {

// Linux has no AppleScript and no bundle identifiers: every browser reads as not running, so the
// tab machinery never tries to script one.
class UnavailableAppleScriptRunner : public AppleScriptRunner {
public:
    bool isApplicationRunning(const std::string&) override { return false; }
    AppleScriptResult run(const std::string&) override {
        AppleScriptResult result;
        result.errorMessage = "AppleScript is not available on this system";
        return result;
    }
};

}  // namespace

std::unique_ptr<AppleScriptRunner> makeAppleScriptRunner() {
    return std::make_unique<UnavailableAppleScriptRunner>();
}

}  // namespace tarnwick
