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

using ChildMap = std::map<Pid, std::vector<Pid>>;

// pid → its children, ascending; entries whose pid equals its parent are ignored.
ChildMap childMapFromParents(const ParentMap& parents);

// Breadth-first from `root`: pids of 1 or below and pids already taken are skipped.
std::vector<Pid> breadthFirstTree(Pid root, const ChildMap& children);

// Everything one scan read, ready to be joined into the job list.
struct BackgroundSources {
    std::vector<JobDefinition> plists;
    std::uint32_t uid = 0;
    std::map<std::string, JobState> states;  // by the job's domain key
    std::set<std::string> userDisabled;      // looked up for both kinds of agents
    std::set<std::string> systemDisabled;    // looked up for system daemons
    ParentMap parents;
    StateMap processStates;
    std::map<Pid, ProcessRow> rows;
};

// Combines the sources into jobs, heaviest first (then more zombies, running, loaded, label).
std::vector<BackgroundJob> joinBackgroundJobs(
    const BackgroundSources& sources, const std::function<JobOrigin(const JobDefinition&)>& origin);

}  // namespace tarnwick
