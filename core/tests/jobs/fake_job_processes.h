#pragma once

#include <mutex>

#include "jobs/job_processes.h"

namespace tarnwick::testing {

// Serves a recorded process table and records which trees were asked to be removed.
class FakeJobProcesses : public JobProcesses {
public:
    ParentMap parentMap;
    StateMap stateMap;
    std::map<Pid, ProcessRow> rowMap;
    std::vector<Pid> endedByRemoval;

    std::vector<std::pair<Pid, PidSet>> removals;
    std::vector<std::vector<Pid>> rowRequests;

    ParentMap parents() override { return parentMap; }
    StateMap states() override { return stateMap; }
    std::vector<ProcessRow> rows(const std::vector<Pid>& pids) override {
        std::lock_guard guard(mutex_);
        rowRequests.push_back(pids);
        std::vector<ProcessRow> out;
        for (auto pid : pids) {
            if (auto it = rowMap.find(pid); it != rowMap.end()) out.push_back(it->second);
        }
        return out;
    }
    std::vector<Pid> removeTree(Pid pid, const PidSet& kept) override {
        std::lock_guard guard(mutex_);
        removals.emplace_back(pid, kept);
        return endedByRemoval;
    }

    // A row with the memory and CPU the job list sums.
    static ProcessRow row(Pid pid, double rssMB, double cpu) {
        ProcessRow r;
        r.pid = pid;
        r.rssMB = rssMB;
        r.cpu = cpu;
        return r;
    }

private:
    std::mutex mutex_;
};

}  // namespace tarnwick::testing
