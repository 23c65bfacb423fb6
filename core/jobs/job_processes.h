#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarnwick {

// Memory and CPU of one process, as the job list sums them.
struct JobProcessUsage {
    double rssMB = 0;  // the physical footprint where readable, else the resident size
    double cpu = 0;    // %cpu as "ps" prints it
};

// The process facts the job scanner reads and the one way a job's processes are ended. Backed by
// the process tree and the app remover; tests serve recorded facts.
class JobProcesses {
public:
    virtual ~JobProcesses() = default;
    // pid → parent pid of every live process; empty when the table cannot be read.
    virtual std::map<std::int32_t, std::int32_t> parents() = 0;
    // pid → state letters ("S", "R+", "Z", ...) of every live process; empty when unreadable.
    virtual std::map<std::int32_t, std::string> states() = 0;
    // Memory and CPU of the given pids; pids that cannot be read are left out.
    virtual std::map<std::int32_t, JobProcessUsage> usage(const std::vector<std::int32_t>& pids) = 0;
    // Freezes the whole tree under `pid`, kills it at once and boots out the launchd labels in it,
    // sparing `kept` and the protected processes; blocks until it is gone or the wait runs out.
    // Returns the pids that ended.
    virtual std::vector<std::int32_t> removeTree(std::int32_t pid, const std::set<std::int32_t>& kept) = 0;
};

}  // namespace tarnwick
