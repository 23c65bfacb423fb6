#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "collect/timed_child.h"
#include "model.h"

namespace tarnwick {

// A browser the tab reader knows, in reading order.
struct KnownBrowser {
    std::string_view app;  // application name, as AppleScript addresses it
    std::string_view key;  // short key, used to recognise its processes
};

// Brave, Chrome, Edge, Chromium, Safari, Arc and Dia, in the order they are read.
const std::vector<KnownBrowser>& known_browsers();

// Whether `browser` runs, judged by the snapshot's process names.
bool browser_running(const KnownBrowser& browser, const std::vector<std::string>& process_names);

// Open tabs of the running browsers, read over AppleScript; empty unless TARNWICK_READ_TABS is
// exactly "1". `process_names` are the snapshot's process names in inventory order.
std::vector<BrowserTabs> read_browser_tabs(const std::vector<std::string>& process_names);

// The same without looking at the environment, with the given limits for each browser's script.
std::vector<BrowserTabs> read_running_browser_tabs(const std::vector<std::string>& process_names,
                                                   const ChildLimits& limits);

}  // namespace tarnwick
