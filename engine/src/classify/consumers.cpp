#include "classify/consumers.h"

namespace tarnwick {

// Placeholder until the classification lands.
std::vector<Consumer> consumers(const Snapshot&, const EngineEnv&) { return {}; }

}  // namespace tarnwick
