#pragma once

#include <chrono>

namespace tarnwick {

// The files the product shares with its other versions store dates as seconds (fractional)
// since 2001-01-01 00:00:00 UTC, the platform coder's default on macOS.
inline constexpr double kSecondsFrom1970To2001 = 978307200.0;

using WallClock = std::chrono::system_clock;
using WallTime = WallClock::time_point;

double secondsSince2001(WallTime t);
WallTime fromSecondsSince2001(double seconds);

}  // namespace tarnwick
