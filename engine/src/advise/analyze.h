#pragma once

#include "model.h"

namespace tarnwick {

// The judgement of one snapshot: level, headline, reasons, breakdown and the action plan.
Advice analyze(const Snapshot& s, const Thresholds& t, const EngineEnv& env);

}  // namespace tarnwick
