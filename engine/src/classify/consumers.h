#pragma once

#include <vector>

#include "classify/classification.h"
#include "model.h"

namespace tarnwick {

// The document's "consumers": instance groups of 50 MB or more and the agent sessions,
// heaviest first (equal ones in the order they were formed).
std::vector<Consumer> consumers(const Snapshot& s, const EngineEnv& env);
// The same from a classification already made.
std::vector<Consumer> consumers(const Classification& c);

}  // namespace tarnwick
