#pragma once

#include <vector>

#include "platform/pid.h"

namespace tarnwick {

// A notification button may only signal pids that a fresh snapshot still proposes, and only
// while the notification is fresh.
namespace StaleGuard {

inline constexpr double kMaxAgeSeconds = 600;

// Nothing once the notification is more than `maxAgeSeconds` old; otherwise the saved pids
// (in saved order, duplicates kept) that occur in any current action's pid list. Times are
// seconds on one clock.
std::vector<Pid> pidsToSignal(const std::vector<Pid>& saved, double postedAtSeconds,
                              double nowSeconds,
                              const std::vector<std::vector<Pid>>& currentActionPids,
                              double maxAgeSeconds = kMaxAgeSeconds);

}  // namespace StaleGuard
}  // namespace tarnwick
