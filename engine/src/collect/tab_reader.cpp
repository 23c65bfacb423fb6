#include "collect/tab_reader.h"

namespace tarnwick {

// Placeholder until the tab reader lands.
std::vector<BrowserTabs> read_browser_tabs(const std::vector<std::string>&) { return {}; }

}  // namespace tarnwick
