#pragma once

#include <string>

#include "error.h"
#include "model.h"
#include "output/daemon.h"

namespace tarnwick {

// What the admission check tells a script: its exit status and its line for standard error.
struct GateVerdict {
    int status = 0;    // 0 Ok, 1 Warn, 2 Critical at a hard limit
    std::string line;  // "tarnwick Warn (gate 1): <headline>\n"
};

// The gate status: the level's number when load, free memory or the level itself leaves no
// doubt, otherwise 1, or 2 for Critical with swap at 95% or more.
int gate_status(const Snapshot& s, const Advice& advice, const Thresholds& t);

// "tarnwick " + level + " (gate " + status + "): " + headline + "\n".
std::string gate_line(Level level, int status, const std::string& headline);

// Samples once, judges and returns the verdict; a failed snapshot is returned as the error.
Result<GateVerdict> run_gate(const SnapshotSource& take, const Thresholds& t, const EngineEnv& env);

}  // namespace tarnwick
