#pragma once

#include <string_view>

#include "snapshot/decoded.h"
#include "snapshot/engine_snapshot.h"

namespace tarnwick {

// Decodes the engine's standard output as one snapshot. Keys are matched exactly; unknown keys
// are ignored; a missing required key, a null in a required key, a value of the wrong type, a
// non-finite or out-of-range number, a fractional whole-number field or a pid outside 32 bits
// rejects the whole snapshot, with a message naming the place.
Decoded<EngineSnapshot> decodeSnapshot(std::string_view text);

}  // namespace tarnwick
