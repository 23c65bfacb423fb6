#pragma once

#include <mutex>

#include "jobs/job_processes.h"

namespace tarnwick::testing {

// Serves a recorded process table and records which trees were asked to be removed.
class FakeJobProcesses : public JobProcesses {
public:
    std::map<std::int32_t, std::int32_t> parentMap;
    std::map<std::int32_t, std::string> stateMap;
    std::map<std::int32_t, JobProcessUsage> usageMap;
    std::vector<std::int32_t> endedByRemoval;

    std::vector<std::pair<std::int32_t, std::set<std::int32_t>>> removals;
    std::vector<std::vector<std::int32_t>> usageRequests;

    std::map<std::int32_t, std::int32_t> parents() override { return parentMap; }
    std::map<std::int32_t, std::string> states() override { return stateMap; }
    std::map<std::int32_t, JobProcessUsage> usage(const std::vector<std::int32_t>& pids) override {
        std::lock_guard guard(mutex_);
        usageRequests.push_back(pids);
        std::map<std::int32_t, JobProcessUsage> out;
        for (auto pid : pids) {
            if (auto it = usageMap.find(pid); it != usageMap.end()) out.insert(*it);
        }
        return out;
    }
    std::vector<std::int32_t> removeTree(std::int32_t pid, const std::set<std::int32_t>& kept) override {
        std::lock_guard guard(mutex_);
        removals.emplace_back(pid, kept);
        return endedByRemoval;
    }

private:
    std::mutex mutex_;
};

}  // namespace tarnwick::testing
