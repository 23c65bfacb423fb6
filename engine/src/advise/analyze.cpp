#include "advise/analyze.h"

#include "advise/breakdown.h"
#include "advise/level.h"
#include "advise/plan.h"

namespace tarnwick {

Advice analyze(const Snapshot& s, const Thresholds& t, const EngineEnv& env,
               const Classification& c) {
    Advice a;
    a.level = judge_level(s, t);
    a.headline = headline(s, t, a.level);
    a.reasons = reasons(s, t, a.level);
    a.breakdown = breakdown(c.groups, s.browser_tabs);
    a.actions = plan_actions({s, t, a.level, c, env.keep_profiles});
    return a;
}

Advice analyze(const Snapshot& s, const Thresholds& t, const EngineEnv& env) {
    return analyze(s, t, env, classify(s, env));
}

}  // namespace tarnwick
