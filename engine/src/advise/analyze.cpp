#include "advise/analyze.h"

#include "advise/level.h"

namespace tarnwick {

Advice analyze(const Snapshot& s, const Thresholds& t, const EngineEnv&) {
    Advice a;
    a.level = judge_level(s, t);
    a.headline = headline(s, t, a.level);
    a.reasons = reasons(s, t, a.level);
    // The breakdown and the action plan come with the consumer classification.
    return a;
}

}  // namespace tarnwick
