#pragma once

#include <vector>

#include "platform/pid.h"
#include "process/process_row.h"
#include "process/process_tools.h"
#include "process/process_tree.h"

namespace tarnwick {

// The process facts the job scanner reads and the one way a job's processes are ended: the
// process tree and the app remover in the application, recorded facts in tests.
class JobProcesses {
public:
    virtual ~JobProcesses() = default;
    // pid → parent pid of every live process; empty when the table cannot be read.
    virtual ParentMap parents() = 0;
    // pid → state ("S", "R+", "Z", ...) of every live process; empty when the table cannot be read.
    virtual StateMap states() = 0;
    // Rows of the given pids, memory as the physical footprint where readable; unreadable pids
    // are left out.
    virtual std::vector<ProcessRow> rows(const std::vector<Pid>& pids) = 0;
    // Freezes the whole tree under `pid`, kills it at once and boots out the launchd jobs in it,
    // sparing `kept`, the application and its ancestors; waits for it to go. Returns the pids
    // that ended.
    virtual std::vector<Pid> removeTree(Pid pid, const PidSet& kept) = 0;
};

// The live system, through the process table, the process facts and the app remover. No launchctl
// command it runs names a label that is not safe.
class SystemJobProcesses : public JobProcesses {
public:
    SystemJobProcesses(ProcessTools tools, Pid selfPid);

    ParentMap parents() override;
    StateMap states() override;
    std::vector<ProcessRow> rows(const std::vector<Pid>& pids) override;
    std::vector<Pid> removeTree(Pid pid, const PidSet& kept) override;

private:
    ProcessTools tools_;
    Pid selfPid_;
};

}  // namespace tarnwick
