#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

// The bytes as UTF-8, every invalid sequence replaced by U+FFFD (one per maximal invalid
// subpart, the way the standard decoders count them).
std::string to_valid_utf8(std::string_view bytes);
void append_valid_utf8(std::string& out, std::string_view bytes);

// Length of the leading run of ASCII bytes.
std::size_t ascii_prefix(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// Number of Unicode scalar values in valid UTF-8 text.
std::size_t scalar_count(std::string_view text);

// Byte length of the first `count` scalar values of valid UTF-8 text (all of it when shorter).
std::size_t prefix_bytes(std::string_view text, std::size_t count);

}  // namespace tarnwick
