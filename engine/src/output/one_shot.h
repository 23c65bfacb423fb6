#pragma once

#include <string>

#include "error.h"
#include "model.h"
#include "output/daemon.h"

namespace tarnwick {

// One check for standard output: samples, judges and returns the snapshot document (with the
// consumer list) or the text report. Sampling and serialisation failures are returned.
Result<std::string> one_shot_output(const SnapshotSource& take, bool json, const Thresholds& t,
                                    const EngineEnv& env);

}  // namespace tarnwick
