#pragma once

#include <string>
#include <vector>

#include "classify/classification.h"
#include "model.h"

namespace tarnwick {

// What the action planner works from: one snapshot, classified once.
struct PlanInput {
    const Snapshot& snapshot;
    const Thresholds& thresholds;
    Level level;
    const Classification& classification;
    const std::vector<std::string>& kept_profiles;
    const PlatformWords& words = platformWords();  // the platform's words in texts
};

// The actions to propose, most useful first: stuck build jobs in front at every level, then at
// Ok only heavy-tab hints, at Warn and Critical the best `max_actions` of every pass.
std::vector<AdviceAction> plan_actions(const PlanInput& in);

// Sort rank of an action; smaller comes first.
int action_priority(const AdviceAction& a);

}  // namespace tarnwick
