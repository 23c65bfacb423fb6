#pragma once

#include <vector>

#include "platform/pid.h"
#include "process/process_tools.h"
#include "process/process_tree.h"

namespace tarnwick {

// Stops one agent session and everything it started, gently: SIGTERM to the deepest processes
// first and the session's root last, a bounded wait, then SIGKILL for what is left.
namespace SessionStopper {

inline constexpr double kWaitSeconds = 3.0;
inline constexpr double kPollSeconds = 0.05;
// How long processes killed at the end are given to go before they are counted.
inline constexpr double kKillWaitSeconds = 0.5;

// The order in which `candidates` get SIGTERM: pids connected to the root through candidates,
// deepest first; then the unconnected ones; the root last. Ties in ascending pid order.
std::vector<Pid> terminationOrder(const PidSet& candidates, Pid rootPid, const ParentMap& parents);

struct Outcome {
    std::vector<Pid> ended;    // signalled and gone (or zombies), in signalling order
    std::vector<Pid> refused;  // of the session's pids, those never signalled: pids below 2, the
                               // protected ones and the kept ones (ascending); all of them when
                               // the root is refused
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Stops the session whose processes are `pids` and whose root is `rootPid`. Never signals pid
// 1, the service manager's processes, `selfPid` or its ancestors, or a `kept` pid; does nothing
// when the root is one of them or not in `pids`. Signals a pid only while it is the process
// `listed` recorded (one that ended or was replaced is left alone). Blocks up to about 3.5 s.
Outcome stop(const ProcessTools& tools, const std::vector<Pid>& pids, Pid rootPid, Pid selfPid,
             const StartTimes& listed, const PidSet& kept = {});

}  // namespace SessionStopper
}  // namespace tarnwick
