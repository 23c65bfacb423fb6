#pragma once

#include <string>
#include <vector>

#include "platform/notifier.h"

namespace tarnwick {

// The one-line AppleScript that shows `n` with the "Basso" sound.
std::string osascript_notification_script(const Notification& n);

// The command line that runs it: "osascript" "-e" script.
std::vector<std::string> osascript_notification_command(const Notification& n);

}  // namespace tarnwick
