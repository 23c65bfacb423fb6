#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace tarnwick::ps_text {

// The non-empty lines of `text`, split at "\n".
std::vector<std::string_view> lines(std::string_view text);

bool isSpace(char c);

// The next maximal run of non-space characters at or after `pos`; `pos` moves past it.
// Empty when none is left.
std::string_view nextToken(std::string_view line, std::size_t& pos);

// A finite decimal floating-point number with an optional sign, nothing else.
std::optional<double> parseDecimal(std::string_view token);

}  // namespace tarnwick::ps_text
