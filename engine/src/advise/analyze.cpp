/*
 * Turns one snapshot into an Advice. The level is judged first, because the headline, the reasons
 * and the planned actions are all worded or chosen from it. The shorter overload classifies the
 * snapshot and forwards, while the system-only path stops after the reasons.
 */
#include "advise/analyze.h"

#include "advise/breakdown.h"
#include "advise/level.h"
#include "advise/plan.h"

namespace tarnwick {

Advice analyze(const Snapshot& s, const Thresholds& t, const EngineEnv& env,
               const Classification& c) {
    Advice a;
    a.level = judge_level(s, t);
    const PlatformWords& words = platformWords(env.platform);
    a.headline = headline(s, t, a.level, words);
    a.reasons = reasons(s, t, a.level, words);
    a.breakdown = breakdown(c.groups, s.browser_tabs);
    // The plan input holds references to these arguments, so it must not outlive this call.
    a.actions = plan_actions({s, t, a.level, c, env.keep_profiles, words});
    return a;
}

Advice analyze_system(const Snapshot& s, const Thresholds& t, const EngineEnv& env) {
    Advice a;
    a.level = judge_level(s, t);
    const PlatformWords& words = platformWords(env.platform);
    a.headline = headline(s, t, a.level, words);
    a.reasons = reasons(s, t, a.level, words);
    return a;
}

Advice analyze(const Snapshot& s, const Thresholds& t, const EngineEnv& env) {
    return analyze(s, t, env, classify(s, env));
}

}  // namespace tarnwick
