#pragma once

// Small text helpers shared by the classification and the advice. All case folding is ASCII:
// process names and command lines are compared with ASCII words, and bytes of other UTF-8
// characters pass through unchanged.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

std::string lower_ascii(std::string_view s);
bool is_ascii_space(char c);
std::string_view trim_ascii(std::string_view s);
bool contains(std::string_view s, std::string_view part);
// The words of `s` separated by runs of white space.
std::vector<std::string_view> split_whitespace(std::string_view s);
// The first word of `s` (empty when there is none).
std::string_view first_word(std::string_view s);
// The text after the last `sep`, or all of `s` when there is none.
std::string_view after_last(std::string_view s, char sep);
std::string join(const std::vector<std::string>& parts, std::string_view sep);
// The first `max_chars` characters (Unicode scalar values) of UTF-8 text.
std::string utf8_prefix(std::string_view s, std::size_t max_chars);
bool valid_utf8(std::string_view s);

}  // namespace tarnwick
