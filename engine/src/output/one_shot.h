#pragma once

#include <functional>
#include <string>
#include <vector>

#include "error.h"
#include "model.h"
#include "output/daemon.h"
#include "platform/platform.h"

namespace tarnwick {

// Fills in what the system keeps of each consumer's own memory (pressure, out-of-memory kills).
using ConsumerMemorySource = std::function<void(std::vector<Consumer>&)>;

// One check for standard output: samples, judges and returns the snapshot document (with the
// consumer list, annotated by `annotate` when given) or the text report. Sampling and
// serialisation failures are returned.
Result<std::string> one_shot_output(const SnapshotSource& take, bool json, const Thresholds& t,
                                    const EngineEnv& env,
                                    const ConsumerMemorySource& annotate = {});

// One system-only check for standard output (`take` samples no processes): the smaller snapshot
// document of system_snapshot_document, or the text report of its judgement.
Result<std::string> system_only_output(const SnapshotSource& take, bool json, const Thresholds& t,
                                       const EngineEnv& env);

// Sets each consumer's memory figures from `probe`'s control groups.
void annotate_consumer_memory(SystemProbe& probe, std::vector<Consumer>& consumers);

}  // namespace tarnwick
