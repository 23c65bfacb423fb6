#pragma once

#include "classify/classification.h"
#include "model.h"

namespace tarnwick {

// The judgement of one snapshot: level, headline, reasons, breakdown and the action plan.
Advice analyze(const Snapshot& s, const Thresholds& t, const EngineEnv& env);
// The same from a classification of `s` already made (the document forms one for its consumers).
Advice analyze(const Snapshot& s, const Thresholds& t, const EngineEnv& env,
               const Classification& c);

}  // namespace tarnwick
