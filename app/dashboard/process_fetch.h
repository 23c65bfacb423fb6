#pragma once

#include <functional>
#include <vector>

#include "core/platform/pid.h"
#include "core/process/process_row.h"
#include "core/process/process_tools.h"

namespace tarnwick {

// What an unfolded row shows of its processes: their rows, the heaviest browser tab processes
// among them, and the pids the application must not end (pid 1, itself and its ancestors,
// service-manager jobs, kept profiles).
struct ProcessFetchResult {
    std::vector<ProcessRow> rows;
    std::vector<ProcessRow> tabs;
    PidSet protectedPids;
};

// Reads the process table for a group's pids. Blocks (it starts ps), so the table runs it on a
// worker thread; `kept` are the kept-profile pids of the snapshot, spared like the protected.
using ProcessFetch =
    std::function<ProcessFetchResult(const std::vector<Pid>& pids, const PidSet& kept)>;

// The real fetch through the process tree, for an application whose own pid is `selfPid`.
ProcessFetch systemProcessFetch(ProcessTools tools, Pid selfPid);

}  // namespace tarnwick
