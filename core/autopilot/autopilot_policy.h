#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "autopilot/autopilot_mode.h"
#include "common/reference_date.h"
#include "common/stall_level.h"
#include "snapshot/engine_snapshot.h"

namespace tarnwick::AutopilotPolicy {

// One action the autopilot may consider, known by the set of pids it would end.
struct Candidate {
    std::string key;  // pidSetKey of the action's pids
    bool autoSafe = false;
    friend bool operator==(const Candidate&, const Candidate&) = default;
};

struct Decision {
    enum class Kind { close, ask };
    Kind kind = Kind::ask;
    std::string key;

    static Decision close(std::string key) { return {Kind::close, std::move(key)}; }
    static Decision ask(std::string key) { return {Kind::ask, std::move(key)}; }
    friend bool operator==(const Decision&, const Decision&) = default;
};

// How long the autopilot leaves a set of pids alone after acting on it.
inline constexpr std::chrono::seconds kRepeatAfter{300};

// The pids sorted ascending, in decimal, joined by "," ("812,900").
std::string pidSetKey(std::vector<std::int32_t> pids);

// The snapshot's actions the autopilot could act on, in snapshot order: not guides, with pids.
std::vector<EngineAction> eligibleActions(const EngineAdvice& advice);

// One candidate per eligible action, in order; an absent auto_safe counts as not safe.
std::vector<Candidate> candidates(const std::vector<EngineAction>& eligible);

// The decisions for this moment, in candidate order. Nothing when the mode is off, the level is
// ok or the pause lies after now; otherwise each safe candidate with a key is asked about (ask
// first) or closed (automatic), unless it was acted on less than 300 seconds ago or is snoozed
// until after now.
std::vector<Decision> decide(AutopilotMode mode, StallLevel level,
                             const std::vector<Candidate>& candidates,
                             const std::map<std::string, WallTime>& lastActedByKey,
                             const std::map<std::string, WallTime>& snoozedUntil,
                             std::optional<WallTime> paused, WallTime now);

}  // namespace tarnwick::AutopilotPolicy
