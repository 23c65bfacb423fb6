#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "jobs/background_job.h"
#include "jobs/job_processes.h"

namespace tarnwick {

using ChildMap = std::map<std::int32_t, std::vector<std::int32_t>>;

// pid → its children, ascending; entries whose pid equals its parent are ignored.
ChildMap childMapFromParents(const std::map<std::int32_t, std::int32_t>& parents);

// Breadth-first from `root`: pids of 1 or below and pids already taken are skipped.
std::vector<std::int32_t> breadthFirstTree(std::int32_t root, const ChildMap& children);

// Everything one scan read, ready to be joined into the job list.
struct BackgroundSources {
    std::vector<JobPlist> plists;
    std::uint32_t uid = 0;
    std::map<std::string, LaunchState> states;  // by the job's domain key
    std::set<std::string> userDisabled;         // looked up for both kinds of agents
    std::set<std::string> systemDisabled;       // looked up for system daemons
    std::map<std::int32_t, std::int32_t> parents;
    std::map<std::int32_t, std::string> processStates;
    std::map<std::int32_t, JobProcessUsage> rows;
};

// Combines the sources into jobs, heaviest first (then more zombies, running, loaded, label).
std::vector<BackgroundJob> joinBackgroundJobs(const BackgroundSources& sources,
                                              const std::function<JobOrigin(const JobPlist&)>& origin);

}  // namespace tarnwick
