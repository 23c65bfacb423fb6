#include "policy/stale_guard.h"

namespace tarnwick::StaleGuard {

std::vector<Pid> pidsToSignal(const std::vector<Pid>& saved, double postedAtSeconds,
                              double nowSeconds,
                              const std::vector<std::vector<Pid>>& currentActionPids,
                              double maxAgeSeconds) {
    // Written so that a NaN age (a broken date) counts as too old.
    if (!(nowSeconds - postedAtSeconds <= maxAgeSeconds)) return {};
    PidSet offered;
    for (const auto& pids : currentActionPids) offered.insert(pids.begin(), pids.end());
    std::vector<Pid> result;
    for (auto pid : saved) {
        if (offered.contains(pid)) result.push_back(pid);
    }
    return result;
}

}  // namespace tarnwick::StaleGuard
