/*
 * Runs the generated scripts through the AppleScript runner and turns their results into tab
 * lists, status lines and close outcomes. A read visits the browsers in table order, records one
 * state for each and merges the tabs at the end, so one failing browser does not hide the others.
 * A close rebuilds its target from a stored observation and leaves the final decision to the
 * script inside the browser.
 */
#include "tabs/tab_bridge.h"

#include "common/text_pieces.h"
#include "tabs/browser_scripts.h"

namespace tarnwick {
namespace {

// The last non-empty "|"-separated part of a window key; "1" when there is none, and for a key
// without any "|" (which names no window at all).
std::string windowIndexOf(const std::string& windowKey) {
    // "com.apple.Safari|3" gives "3". A key ending in "|" falls back to the bundle identifier,
    // which the close scripts then refuse because it is not decimal.
    if (windowKey.find('|') == std::string::npos) return "1";
    auto parts = splitKeepingEmpty(windowKey, '|');
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!it->empty()) return std::string(*it);
    }
    return "1";
}

}  // namespace

std::string automationPermissionMessage(const std::string& browserName) {
    return "Allow Pellmark to control " + browserName +
           " in System Settings > Privacy & Security > Automation";
}

TabRead AppleScriptTabBridge::readBrowserTabs() {
    TabRead read;
    std::vector<BrowserTab> all;
    for (const BrowserRow& browser : browserTable()) {
        // This check comes before any script because telling an application that is not running to
        // do something would launch it.
        if (!runner_.isApplicationRunning(browser.bundleIdentifier)) {
            read.browserStates[browser.bundleIdentifier] = browser.name + ": Not running";
            continue;
        }
        AppleScriptResult result = runner_.run(readScript(browser));
        if (!result.succeeded) {
            if (result.errorNumber == kNotAuthorizedError) {
                const std::string message = automationPermissionMessage(browser.name);
                // The message goes into both maps: one singles out the browsers that need the
                // user's permission, the other shows a state for every browser.
                read.permissionMessages[browser.bundleIdentifier] = message;
                read.browserStates[browser.bundleIdentifier] = message;
            } else {
                read.browserStates[browser.bundleIdentifier] =
                    browser.name + ": Could not check tabs";
            }
            continue;
        }
        read.browserStates[browser.bundleIdentifier] = browser.name + ": Ready";
        // A run that succeeds without an answer still counts as ready and simply adds no tabs.
        if (result.answer) {
            auto tabs = parseTabAnswer(browser, *result.answer);
            all.insert(all.end(), std::make_move_iterator(tabs.begin()),
                       std::make_move_iterator(tabs.end()));
        }
    }
    read.tabs = mergeTabsByKey(std::move(all));
    return read;
}

// Every early return hands back the default outcome, not closed and without a message, so an
// unknown or stopped browser looks the same as a skipped tab.
TabCloseOutcome AppleScriptTabBridge::close(const TabObservation& observation) {
    TabCloseOutcome outcome;
    auto browser = browserWithBundleIdentifier(observation.bundleIdentifier);
    if (!browser || !runner_.isApplicationRunning(browser->bundleIdentifier)) return outcome;
    const std::string windowIndex = windowIndexOf(observation.windowKey);
    std::optional<std::string> script;
    if (browser->safariStyle) {
        script = safariCloseScript(*browser, windowIndex, observation.url);
    } else if (observation.tabIdentifier) {
        script = chromiumCloseScript(*browser, windowIndex, *observation.tabIdentifier);
    }
    // Empty when the window index or tab id is not decimal, or when a browser with tab ids was
    // observed without one.
    if (!script) return outcome;
    AppleScriptResult result = runner_.run(*script);
    if (!result.succeeded) {
        if (result.errorNumber == kNotAuthorizedError) {
            outcome.permissionMessage = automationPermissionMessage(observation.browser);
        }
        return outcome;
    }
    // An absent answer compares unequal to "closed", so only the script's explicit confirmation
    // counts.
    outcome.closed = result.answer == "closed";
    return outcome;
}

}  // namespace tarnwick
