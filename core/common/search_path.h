#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// The first executable regular file called `name` in the colon-separated folders of
// `searchPath` (the form of PATH), as an absolute path; nullopt when there is none. Relative
// folders and empty entries are skipped, so the answer never depends on the working directory.
// A name with a "/" is never looked up.
std::optional<std::string> findOnSearchPath(std::string_view name, std::string_view searchPath);

// This process's PATH, or the usual system folders when it is unset.
std::string processSearchPath();

}  // namespace tarnwick
