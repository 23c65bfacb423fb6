#pragma once

#include "common/reference_date.h"
#include "history/history_types.h"
#include "snapshot/engine_snapshot.h"

namespace tarnwick {

// Whole seconds since 1970 of a wall-clock time (rounded down).
HistorySeconds historySeconds(WallTime t);

// What one refresh leaves in the history: the machine's figures and its groups as the memory bar
// draws them (grouped like the consumer table, scaled down together when they claim more than
// the used RAM the compressor does not hold), the `keptGroups` largest by themselves and the rest
// as everything else, so that the groups add up to that memory.
HistorySample historySampleOf(const EngineSnapshot& snapshot, WallTime at, std::size_t keptGroups);

}  // namespace tarnwick
