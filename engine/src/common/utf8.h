#pragma once

#include <cstddef>
#include <string_view>

// Validation and replacement of invalid sequences are the shared rule of pellmark/utf8.h; what
// stays here is the counting the engine's texts need.
#include "pellmark/utf8.h"

namespace tarnwick {

// Number of Unicode scalar values in valid UTF-8 text.
std::size_t scalar_count(std::string_view text);

// Byte length of the first `count` scalar values of valid UTF-8 text (all of it when shorter).
std::size_t prefix_bytes(std::string_view text, std::size_t count);

}  // namespace tarnwick
