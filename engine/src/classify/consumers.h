#pragma once

#include <vector>

#include "model.h"

namespace tarnwick {

// The document's "consumers": instance groups and agent sessions, heaviest first.
std::vector<Consumer> consumers(const Snapshot& s, const EngineEnv& env);

}  // namespace tarnwick
