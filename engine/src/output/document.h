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

// The smaller document of a system-only run: the same members for what it has, without
// "consumers", with an advice that holds the level, headline and reasons (its "actions" empty, no
// "breakdown"), and with "inventory": false so that a reader can tell it is partial. A full
// document has no "inventory" member.
Result<std::string> system_snapshot_document(const Snapshot& s, const Advice& advice,
                                             const Thresholds& t);

}  // namespace tarnwick
