#pragma once

#include <string>
#include <vector>

#include "platform/pid.h"
#include "process/process_tools.h"
#include "process/process_tree.h"

namespace tarnwick {

// Takes a whole application out of memory: every requested process and all its descendants
// are frozen (SIGSTOP), then killed at once (SIGKILL), so that none can restart another while
// they die; the launchd jobs they ran under are booted out so they stay closed.
namespace AppRemover {

// What `remove` will do; each list ascending.
struct Plan {
    std::vector<Pid> kill;             // processes to stop and kill
    std::vector<std::string> bootout;  // launchd labels to boot out of the user's GUI domain
    std::vector<Pid> skipped;          // left alone: protected, or Apple launchd jobs
    friend bool operator==(const Plan&, const Plan&) = default;
};

// What happened.
struct Result {
    std::vector<Pid> ended;              // killed and confirmed gone (or zombie), in plan order
    std::vector<std::string> bootedOut;  // the plan's labels (each was attempted)
    std::vector<Pid> skipped;            // ascending: planned skips, unreachable, survivors
    std::vector<Pid> gone;  // ascending: requested processes already ended or replaced by
                            // another process, with nothing below them signalled
    friend bool operator==(const Result&, const Result&) = default;
};

inline constexpr double kWaitSeconds = 2.0;
inline constexpr double kPollSeconds = 0.05;

// The plan for `pids` and their descendants. Pids below 2 are never planned.
// `launchdJobs` are the service manager's jobs; labels beginning with "com.apple." are the
// system's own and left alone, the others are booted out.
Plan plan(const std::vector<Pid>& pids, const ParentMap& parents, const LaunchdJobMap& launchdJobs,
          const PidSet& protectedPids);

// Freezes and kills `pids` and their descendants, sparing pid 1, `selfPid` with its ancestors
// and the `kept` pids; boots out their launchd jobs; waits up to 2 s for them to go. Blocks.
// Where booting out does not end a job (systemd), the service manager's processes are spared
// too. Only the processes `listed` recorded are taken, with the descendants they have now, each
// identified by the same read of the table that found it below its parent: a requested pid that
// ended or was taken by another process is left alone with its tree.
Result remove(const ProcessTools& tools, const std::vector<Pid>& pids, const StartTimes& listed,
              const PidSet& kept, Pid selfPid);

}  // namespace AppRemover
}  // namespace tarnwick
