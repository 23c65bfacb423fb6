#pragma once

#include "classify/classification.h"
#include "model.h"

namespace tarnwick {

// The judgement of one snapshot: level, headline, reasons, breakdown and the action plan.
Advice analyze(const Snapshot& s, const Thresholds& t, const EngineEnv& env);
// The same from a classification of `s` already made (the document forms one for its consumers).
Advice analyze(const Snapshot& s, const Thresholds& t, const EngineEnv& env,
               const Classification& c);
// The judgement of a system-only snapshot (no processes): level, headline and reasons, which
// read only the system's figures; no breakdown and no actions.
Advice analyze_system(const Snapshot& s, const Thresholds& t, const EngineEnv& env);

}  // namespace tarnwick
