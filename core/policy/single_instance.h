#pragma once

#include <optional>
#include <vector>

#include "platform/pid.h"

namespace tarnwick {

// Detects a second running copy of the application.
namespace SingleInstance {

// The first pid of a running copy with the same identity that is not this process; nullopt
// when this is the only copy.
std::optional<Pid> runningCopy(Pid selfPid, const std::vector<Pid>& sameBundlePids);

}  // namespace SingleInstance
}  // namespace tarnwick
