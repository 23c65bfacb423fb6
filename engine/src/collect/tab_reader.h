#pragma once

#include <string>
#include <vector>

#include "model.h"

namespace tarnwick {

// Open tabs of the running browsers, read over AppleScript; empty unless TARNWICK_READ_TABS is
// exactly "1". `process_names` are the snapshot's process names in inventory order.
std::vector<BrowserTabs> read_browser_tabs(const std::vector<std::string>& process_names);

}  // namespace tarnwick
