/*
 * Copies what getenv returns; a variable set to nothing gives an empty string, not nullopt.
 */
#include "platform/app_support.h"

#include <cstdlib>

namespace tarnwick {

std::optional<std::string> processEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace tarnwick
