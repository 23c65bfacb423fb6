#pragma once

#include <string>
#include <vector>

#include "error.h"
#include "model.h"

namespace tarnwick {

// The snapshot document: one JSON object, two-space indentation, keys in byte order at every
// level, shortest round-trip floats, followed by exactly one newline. An error (and no text)
// when it cannot be serialised.
Result<std::string> snapshot_document(const Snapshot& s, const std::vector<Consumer>& consumers,
                                      const Advice& advice, const Thresholds& t);

}  // namespace tarnwick
