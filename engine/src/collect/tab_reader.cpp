/*
 * Collects open tabs by running one AppleScript for each running browser. The environment switch
 * is looked at first. Then the process names pick browsers out of a fixed table, and for each one
 * the script text is built, run as a timed child and its output parsed. Browsers are read one
 * after another, so their waiting times add up.
 */
#include "collect/tab_reader.h"

#include <algorithm>
#include <cstdlib>

#include "collect/tab_answer.h"
#include "collect/tab_script.h"
#include "common/text.h"
#include "common/utf8.h"

namespace tarnwick {

namespace {

// The browser keys are plain ASCII, so ASCII lower-casing decides exactly as full Unicode
// lower-casing would.
bool name_matches(const KnownBrowser& browser, std::string_view name) {
    // The space after "safari" admits a name such as "Safari Networking" but not a longer single
    // word that merely starts the same way.
    if (browser.key == "safari") return name == "safari" || name.substr(0, 7) == "safari ";
    if (browser.key == "chrome") return contains(name, "google chrome") || name == "chrome";
    return contains(name, browser.key) || contains(name, lower_ascii(browser.app));
}

}  // namespace

const std::vector<KnownBrowser>& known_browsers() {
    static const std::vector<KnownBrowser> kBrowsers = {
        {"Brave Browser", "brave"},
        {"Google Chrome", "chrome"},
        {"Microsoft Edge", "edge"},
        {"Chromium", "chromium"},
        {"Safari", "safari"},
        {"Arc", "arc"},
        {"Dia", "dia"},
    };
    return kBrowsers;
}

bool browser_running(const KnownBrowser& browser, const std::vector<std::string>& process_names) {
    return std::any_of(process_names.begin(), process_names.end(), [&](const std::string& name) {
        return name_matches(browser, lower_ascii(name));
    });
}

std::vector<BrowserTabs> read_running_browser_tabs(const std::vector<std::string>& process_names,
                                                   const ChildLimits& limits) {
    std::vector<BrowserTabs> out;
    for (const KnownBrowser& browser : known_browsers()) {
        if (!browser_running(browser, process_names)) continue;
        // Consent refused, script errors, time-outs and odd answers all skip the browser alone.
        ChildOutcome run = run_timed_child({"osascript", "-e", tab_script(browser.app)}, limits);
        if (run.end != ChildOutcome::End::Exited || run.exit_status != 0) continue;
        // parse_tab_answer expects valid UTF-8, so the child's raw bytes are repaired first.
        auto answer = parse_tab_answer(replacingInvalidUtf8(run.output));
        if (!answer) continue;
        // The count may exceed the number of listed tabs, which are a sample of at most 12.
        out.push_back(
            BrowserTabs{std::string(browser.app), std::move(answer->tabs), answer->count});
    }
    return out;
}

std::vector<BrowserTabs> read_browser_tabs(const std::vector<std::string>& process_names) {
    const char* flag = std::getenv("TARNWICK_READ_TABS");
    // Unset, empty or "true" all count as off, and then no child is started.
    if (flag == nullptr || std::string_view(flag) != "1") return {};
    return read_running_browser_tabs(process_names, ChildLimits{});
}

}  // namespace tarnwick
