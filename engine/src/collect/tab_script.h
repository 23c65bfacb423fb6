#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// The AppleScript that asks the browser `app_name` for its tab count and, for the first 200 tabs,
// title and URL; any AppleScript error answers "". Double quotes are removed from the name.
std::string tab_script(std::string_view app_name);

}  // namespace tarnwick
