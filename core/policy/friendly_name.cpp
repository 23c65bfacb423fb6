/*
 * Replaces known runtime names through a fixed table and passes every other name through.
 */
#include "policy/friendly_name.h"

#include <array>
#include <utility>

namespace tarnwick::FriendlyName {

std::string forProcessGroup(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kNames{{
        {"python", "Python scripts"},
        {"python3", "Python scripts"},
        {"Python", "Python scripts"},
        {"node", "Node.js tools"},
        {"bun", "Bun scripts"},
        {"deno", "Deno scripts"},
        {"ruby", "Ruby scripts"},
        {"java", "Java apps"},
        {"cli", "Command-line tools"},
    }};
    // The whole name must match: "python3" becomes "Python scripts", while "python3.12" or "Node"
    // matches no entry and is returned as given.
    for (const auto& [from, to] : kNames) {
        if (name == from) return std::string(to);
    }
    return std::string(name);
}

}  // namespace tarnwick::FriendlyName
