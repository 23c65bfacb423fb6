#pragma once

// Small text helpers shared by the classification and the advice. All case folding is ASCII:
// process names and command lines are compared with ASCII words, and bytes of other UTF-8
// characters pass through unchanged.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Space, tab, line feed, vertical tab, form feed or carriage return.
inline bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string lower_ascii(std::string_view s);
bool contains(std::string_view s, std::string_view part);
// `s` equals `lower` (given in lower case) when ASCII case is ignored.
bool equals_ignoring_ascii_case(std::string_view s, std::string_view lower);
// The first word of `s` (empty when there is none).
std::string_view first_word(std::string_view s);
// The text after the last `sep`, or all of `s` when there is none.
std::string_view after_last(std::string_view s, char sep);
std::string join(const std::vector<std::string>& parts, std::string_view sep);
// "1 proc", "3 procs": a count and its noun, plural by appending "s" unless it is one.
std::string counted(std::uint64_t count, std::string_view noun);

// `s` fit for a terminal, a notification or the snapshot document: every control character and
// bidirectional control becomes U+FFFD (the shared rule, printableText of pellmark/utf8.h), so
// text that came from a process (its name, its profile folder) can neither move the cursor nor
// clear the screen nor start a line of its own nor reorder its neighbours.
std::string printable(std::string_view s);

}  // namespace tarnwick
