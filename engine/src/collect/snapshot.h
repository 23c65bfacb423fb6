#pragma once

#include "error.h"
#include "model.h"
#include "platform/platform.h"

namespace tarnwick {

// One check's view of the machine: memory figures, the process inventory and, last, the open
// browser tabs. Sources that fail leave their figures absent or zero; the error path exists for
// callers that must handle one.
Result<Snapshot> take_snapshot(SystemProbe& probe);

// Only the system's figures (memory, swap, pressure, compressor, load, page-ins): no process
// inventory and no tabs. What the tray needs while all is calm; far cheaper than take_snapshot.
Result<Snapshot> take_system_snapshot(SystemProbe& probe);

// The snapshot's memory figures from the probe's facts (MiB = bytes >> 20).
void apply_memory_facts(const MemoryFacts& facts, Snapshot& s);

}  // namespace tarnwick
