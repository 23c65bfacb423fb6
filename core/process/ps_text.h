#pragma once

#include <cstdint>
#include <optional>
#include <string>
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

// The etime column as ps prints it for a process `seconds` old: "mm:ss", "hh:mm:ss" from an hour
// on, "d-hh:mm:ss" from a day on.
std::string elapsedText(std::uint64_t seconds);

// The %cpu column as ps computes it: CPU time over the time since the process started, in
// percent, cut to tenths; 0 for a process younger than a second. Over 100 for a process busy on
// more than one CPU.
double cpuPercent(std::uint64_t cpuTicks, std::uint64_t elapsedSeconds,
                  std::uint64_t ticksPerSecond);

}  // namespace tarnwick::ps_text
