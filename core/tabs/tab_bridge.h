#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/applescript_runner.h"
#include "tabs/browser_tab.h"
#include "tabs/tab_idle_policy.h"

namespace tarnwick {

// What one read of all browsers found.
struct TabRead {
    std::vector<BrowserTab> tabs;                           // merged by key
    std::map<std::string, std::string> browserStates;       // bundle id → one line per browser
    std::map<std::string, std::string> permissionMessages;  // only browsers that refused scripting
};

// How one close ended.
struct TabCloseOutcome {
    bool closed = false;                           // the browser reported the tab closed
    std::optional<std::string> permissionMessage;  // set when the browser refused scripting
};

// Reads and closes browser tabs for the sweeper.
class TabBridge {
public:
    virtual ~TabBridge() = default;
    // Reads the tabs of every running browser of the browser table.
    virtual TabRead readBrowserTabs() = 0;
    // Closes the observed tab if the browser still agrees it may go (more than one tab in its
    // window, not the active one); never starts a browser.
    virtual TabCloseOutcome close(const TabObservation& observation) = 0;
};

// "Allow Pellmark to control <name> in System Settings > Privacy & Security > Automation".
std::string automationPermissionMessage(const std::string& browserName);

// The bridge over the system's AppleScript interpreter. Scripts go only to running browsers, and
// carry no text from a web page except a Safari address, escaped.
class AppleScriptTabBridge : public TabBridge {
public:
    explicit AppleScriptTabBridge(AppleScriptRunner& runner) : runner_(runner) {}

    TabRead readBrowserTabs() override;
    TabCloseOutcome close(const TabObservation& observation) override;

    // The user refused to let the application control the browser.
    static constexpr int kNotAuthorizedError = -1743;

private:
    AppleScriptRunner& runner_;
};

}  // namespace tarnwick
