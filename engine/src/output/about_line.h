#pragma once

#include <string>

#include "pellmark/platform_words.h"

namespace tarnwick {

// The line under the program's name in --help: what the engine is, in the platform's words.
inline std::string engine_about_line(const PlatformWords& words = platformWords()) {
    return std::string(words.productKind) + " with plain-English advice";
}

}  // namespace tarnwick
