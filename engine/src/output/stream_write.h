#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// Writes all of `text` to the file descriptor, retrying short writes and interruptions.
// Returns the system's reason when it cannot (a closed pipe gives EPIPE while SIGPIPE is
// ignored).
std::optional<std::string> write_all(int fd, std::string_view text);

}  // namespace tarnwick
