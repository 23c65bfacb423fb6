#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// Plain names for process groups named after a runtime.
namespace FriendlyName {

// "python"/"python3"/"Python" -> "Python scripts", "node" -> "Node.js tools", ... (exact,
// case-sensitive); any other name unchanged.
std::string forProcessGroup(std::string_view name);

}  // namespace FriendlyName
}  // namespace tarnwick
