#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarnwick {

// Lines of command output: split at "\n", a trailing "\r" removed from each. A final newline
// does not start another line.
std::vector<std::string_view> output_lines(std::string_view text);

// The text without leading and trailing white space.
std::string_view trim_space(std::string_view text);

// The white-space-separated words of the text.
std::vector<std::string_view> split_words(std::string_view text);

// Strict decimal numbers: an optional "+" (and "-" for signed types), then digits only; empty
// text, other characters and values out of range fail.
std::optional<std::uint64_t> parse_u64(std::string_view text);
std::optional<std::uint8_t> parse_u8(std::string_view text);
std::optional<std::int32_t> parse_i32(std::string_view text);

}  // namespace tarnwick
