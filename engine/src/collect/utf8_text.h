#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

// Bytes read from a child or the system as UTF-8 text; every invalid sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// `text` without leading and trailing white space (ASCII and the Unicode space characters).
// `text` must be valid UTF-8.
std::string_view trim_unicode(std::string_view text);

// Number of characters (code points) of valid UTF-8 `text`.
std::size_t utf8_length(std::string_view text);

// The first `count` characters of valid UTF-8 `text` (all of it when shorter).
std::string_view utf8_prefix(std::string_view text, std::size_t count);

}  // namespace tarnwick
