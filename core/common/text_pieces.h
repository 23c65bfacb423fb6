#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

inline constexpr std::string_view kWhiteSpace = " \t\n\r\v\f";

// Splits at every `separator`, keeping empty pieces ("a,,b" gives "a", "", "b").
std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator);

// Splits at line feeds and drops a carriage return that ends a line; empty lines are kept.
std::vector<std::string_view> splitLines(std::string_view text);

// Drops the characters of `characters` from both ends.
std::string_view trim(std::string_view text, std::string_view characters = kWhiteSpace);

// A decimal integer with an optional leading "+" or "-" and nothing else; nullopt when the text
// is not one or does not fit.
std::optional<std::int32_t> parseInt32(std::string_view text);
std::optional<std::int64_t> parseInt64(std::string_view text);

std::string toLowerAscii(std::string_view text);

// The text after the last "/" (the whole text when there is none).
std::string_view lastPathComponent(std::string_view path);

}  // namespace tarnwick
