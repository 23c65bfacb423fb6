#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

// The one UTF-8 rule of the engine and the application: what the kernel and outside tools hand
// over are bytes, and both programs take them as UTF-8 the same way.

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// `bytes` decoded as UTF-8 with every ill-formed sequence replaced by U+FFFD, one replacement per
// maximal ill-formed subpart, the way the platforms' lossy decoders do it.
std::string replacingInvalidUtf8(std::string_view bytes);
// The same, appended to `out`.
void appendReplacingInvalidUtf8(std::string& out, std::string_view bytes);

// The length of the leading run of ASCII bytes.
std::size_t asciiPrefix(std::string_view bytes);

}  // namespace tarnwick
