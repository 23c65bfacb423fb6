#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// `bytes` decoded as UTF-8 with every ill-formed sequence replaced by U+FFFD, one replacement per
// maximal ill-formed subpart, the way the platforms' lossy decoders do it.
std::string replacingInvalidUtf8(std::string_view bytes);

}  // namespace tarnwick
