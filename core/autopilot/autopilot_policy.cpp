/*
 * Picks which suggested actions the autopilot may take up now, and whether to close or ask. Advice
 * is narrowed to actions that end processes, and each becomes a key built from its pids plus a
 * safety flag. The decision looks these keys up in the caller's records of past actions and
 * snoozes; no state is held here.
 */
#include "autopilot/autopilot_policy.h"

#include <algorithm>

namespace tarnwick::AutopilotPolicy {

// Sorting a copy makes the key independent of order: {42, 7} and {7, 42} both give "7,42". No pids
// give an empty key, which decide skips.
std::string pidSetKey(std::vector<std::int32_t> pids) {
    std::sort(pids.begin(), pids.end());
    std::string key;
    for (std::size_t i = 0; i < pids.size(); ++i) {
        if (i > 0) key += ',';
        key += std::to_string(pids[i]);
    }
    return key;
}

std::vector<EngineAction> eligibleActions(const EngineAdvice& advice) {
    std::vector<EngineAction> out;
    for (const auto& action : advice.actions) {
        if (action.endsProcesses()) out.push_back(action);
    }
    return out;
}

std::vector<Candidate> candidates(const std::vector<EngineAction>& eligible) {
    std::vector<Candidate> out;
    out.reserve(eligible.size());
    // An action without a safety verdict counts as not safe.
    for (const auto& action : eligible)
        out.push_back({pidSetKey(action.pids), action.auto_safe.value_or(false)});
    return out;
}

std::vector<Decision> decide(AutopilotMode mode, StallLevel level,
                             const std::vector<Candidate>& candidates,
                             const std::map<std::string, WallTime>& lastActedByKey,
                             const std::map<std::string, WallTime>& snoozedUntil,
                             std::optional<WallTime> paused, WallTime now) {
    std::vector<Decision> out;
    if (mode == AutopilotMode::off || level == StallLevel::ok) return out;
    if (paused && *paused > now) return out;
    // Compared as "after now minus 300 s" so that stored dates far from now cannot overflow.
    const WallTime recentSince = now - kRepeatAfter;
    for (const auto& candidate : candidates) {
        if (!candidate.autoSafe || candidate.key.empty()) continue;
        // An action exactly kRepeatAfter old no longer blocks: with 300 s and now at 1000, one at
        // 701 does, one at 700 does not.
        if (auto it = lastActedByKey.find(candidate.key);
            it != lastActedByKey.end() && it->second > recentSince) {
            continue;
        }
        if (auto it = snoozedUntil.find(candidate.key);
            it != snoozedUntil.end() && it->second > now)
            continue;
        out.push_back(mode == AutopilotMode::automatic ? Decision::close(candidate.key)
                                                       : Decision::ask(candidate.key));
    }
    return out;
}

}  // namespace tarnwick::AutopilotPolicy
