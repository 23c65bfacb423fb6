/*
 * Turns a snapshot into planned actions in one call: plan classifies it under an environment and
 * passes both to plan_actions with default thresholds, and labels reduces the result to texts that
 * are easy to compare.
 */
#pragma once

// Runs the action planner on a hand-built snapshot, the way the engine does.

#include <string>
#include <vector>

#include "advise/plan.h"
#include "classify/classification.h"
#include "proc_builder.h"

namespace tarnwick::testing {

inline std::vector<AdviceAction> plan(const Snapshot& s, Level level,
                                      std::vector<std::string> kept = {},
                                      const EngineEnv* env_override = nullptr) {
    // `kept` matters only for the environment built here; an override brings its own
    // keep_profiles.
    const EngineEnv env = env_override ? *env_override : quiet_env(std::move(kept));
    const Classification c = classify(s, env);
    const Thresholds t;
    return plan_actions({s, t, level, c, env.keep_profiles, platformWords(env.platform)});
}

inline std::vector<std::string> labels(const std::vector<AdviceAction>& actions) {
    std::vector<std::string> out;
    for (const auto& a : actions) out.push_back(a.label);
    return out;
}

}  // namespace tarnwick::testing
