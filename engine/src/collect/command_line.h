#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Longest command line kept, in Unicode scalar values, before flags are re-appended.
inline constexpr std::size_t kCommandLineMaxChars = 200;

// Splits valid UTF-8 text at runs of Unicode white space and joins the pieces with single
// spaces; leading and trailing white space disappear.
std::string normalize_white_space(std::string_view text);

// Replaces the secret of "user:secret@" parts with "***": the text between an "@" and the last
// ":" before it (after the previous "@"), when it has at least 4 characters and no space. The
// user name, the "@" and everything else stay as they were.
std::string redact_credentials(std::string_view text);

// The first 197 scalar values and "..." when the text has more than 200.
std::string cap_command_line(std::string text);

// The displayed command line of a raw argument vector: each argument decoded as UTF-8 with
// replacement, joined with spaces, normalised, redacted and capped, then every
// "--user-data-dir=" and "--headless" argument the result no longer shows is re-appended.
// Empty without arguments.
std::string clean_command_line(const std::vector<std::string>& argv);

}  // namespace tarnwick
