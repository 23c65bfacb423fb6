/*
 * Scans the pids in the given order and returns the first that isn't the caller's.
 */
#include "policy/single_instance.h"

namespace tarnwick::SingleInstance {

std::optional<Pid> runningCopy(Pid selfPid, const std::vector<Pid>& sameBundlePids) {
    for (auto pid : sameBundlePids) {
        if (pid != selfPid) return pid;
    }
    return std::nullopt;
}

}  // namespace tarnwick::SingleInstance
