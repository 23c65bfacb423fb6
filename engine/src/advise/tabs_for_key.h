#pragma once

#include <string_view>
#include <vector>

#include "model.h"

namespace tarnwick {

// The tab record of the browser that an instance-group key stands for; none for a browser in a
// special profile, a key that names no readable browser, or a browser that reported no tabs.
const BrowserTabs* tabs_for_key(std::string_view key, const std::vector<BrowserTabs>& tabs);

}  // namespace tarnwick
