#pragma once

// Parsers of the macOS process tools' output ("launchctl list", "ps -Ao pid=,time="). Pure
// functions of the text, tested on every OS; the macOS probe reads its figures through them.

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tarnwick {

// Pids of the running jobs: the first word of every line after the header, where it parses.
std::unordered_set<std::int32_t> parse_launchctl_pids(std::string_view output);

// A ps CPU time ("[D-][HH:]MM:SS[.hh]") in whole seconds; absent when malformed.
std::optional<std::uint64_t> parse_ps_cpu_time(std::string_view word);

// pid -> CPU seconds for every well-formed "pid time" line.
std::unordered_map<std::int32_t, std::uint64_t> parse_ps_cpu_times(std::string_view output);

}  // namespace tarnwick
