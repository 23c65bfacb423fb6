#pragma once

#include <cstdint>

#include "history/history_database.h"
#include "snapshot/engine_snapshot.h"

namespace tarnwick::scenarios {

// What filling a history took.
struct FillReport {
    std::size_t refreshes = 0;
    std::size_t compactions = 0;
    double writeSeconds = 0;    // all refreshes, each in its own transaction
    double compactSeconds = 0;  // all compactions
    double slowestWriteMs = 0;
    std::uintmax_t bytes = 0;  // the file with its log afterwards
};

// A laptop's month ending at `now`, written the way the application writes it: days of work from
// eight to eight (a refresh a minute before the last day), then the last day refresh by refresh —
// a browser that keeps growing, a build that peaks in the afternoon, a stall during the peak with
// a leftover automation browser closed to end it, a leak warning, a notification, and the last
// hour with the browser climbing again and a short stall 25 minutes ago.
FillReport fillRealisticMonth(HistoryDatabase& db, HistorySeconds now);

// A busy machine: `groups` consumer groups, a refresh every 5 seconds for `days` days up to
// `now`, compacted every hour as the application compacts.
FillReport fillBusyMachine(HistoryDatabase& db, HistorySeconds now, int days, int groups);

// One refresh of that busy machine: the engine's snapshot (each group with `pidsPerGroup`
// processes), and the history's row made from it.
EngineSnapshot busySnapshot(HistorySeconds at, int groups, int pidsPerGroup = 1);
HistorySample busySample(HistorySeconds at, int groups);

}  // namespace tarnwick::scenarios
