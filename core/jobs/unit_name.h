#pragma once

#include <string_view>

namespace tarnwick {

// A service unit name systemd accepts and that is safe on a command line: ASCII letters, digits
// and ":-_.\@" only, ending in ".service" with a name before it, not starting with "-" (so it can
// never read as an option), at most 255 bytes. Nothing else is ever passed to systemctl,
// journalctl or pkexec.
bool isValidServiceName(std::string_view name);

// A template ("name@.service") is not a job of its own until it has an instance.
bool isTemplateName(std::string_view name);

}  // namespace tarnwick
