#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/pid.h"

namespace tarnwick {

// One process found in a unit's control group.
struct CgroupProcess {
    Pid pid = 0;
    char state = '?';  // the state letter of /proc/PID/stat ('Z' for a zombie)

    friend bool operator==(const CgroupProcess&, const CgroupProcess&) = default;
};

// One pass over `procRoot` ("/proc"): every process whose cgroup on a hierarchy the service
// manager tracks processes by (the unified "0::" line, or "name=systemd" on a v1 or hybrid
// system; see pellmark/cgroup_lines.h) is one of `wanted`, grouped by that cgroup, pids
// ascending. Unreadable processes are skipped.
std::map<std::string, std::vector<CgroupProcess>> readCgroupMembers(
    const std::string& procRoot, const std::set<std::string>& wanted);

// The state letter of one process; nullopt when it is gone or unreadable.
std::optional<char> readProcessState(const std::string& procRoot, Pid pid);

// Whether "/proc" can be read at all (an unreadable table proves nothing about any process).
bool processTableReadable(const std::string& procRoot);

}  // namespace tarnwick
