#pragma once

// A pid that was listed, whose process ended, and that an unrelated process has taken since: the
// case every ending must refuse. The reuse is forced through /proc/sys/kernel/ns_last_pid, which
// only root may write; elsewhere nothing can be forced and the tests that need it skip.

#include <cstdint>
#include <functional>
#include <optional>

#include "testing/helper_processes.h"

namespace tarnwick::testing {

struct ReusedPid {
    std::int32_t pid = 0;
    std::uint64_t listedStart = 0;  // the start time of the process that was listed
};

// When the process `pid` started (the kernel's clock ticks since boot), as the suite reads it.
using StartTimeReader = std::function<std::optional<std::uint64_t>(std::int32_t pid)>;

// Starts a helper in `first`, reads its start time, kills and reaps it, waits until a new process
// would start in a later clock tick, then starts helpers in `second` (with `settings`, `members`
// processes each) until one takes the same pid. nullopt when that cannot be forced here. Kills and
// reaps the running helper `pid` (a child of this process), waits until a new process would start
// in a later clock tick than it did, then starts helpers in `second` until one takes the same pid:
// true when one did.
bool retakePid(std::int32_t pid, HelperProcesses& second, const HelperProcesses::Settings& settings,
               std::size_t members);

std::optional<ReusedPid> reusePid(HelperProcesses& first, HelperProcesses& second,
                                  const HelperProcesses::Settings& settings, std::size_t members,
                                  const StartTimeReader& startTime);

}  // namespace tarnwick::testing
