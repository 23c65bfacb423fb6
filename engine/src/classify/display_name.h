#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// The name a person recognises for a process ("Google Chrome" for every Chrome helper, "node" for
// node-20.11) and the version text cut from it.
struct DisplayName {
    std::string name;
    std::optional<std::string> version;
};

DisplayName display_name(std::string_view process_name);

}  // namespace tarnwick
