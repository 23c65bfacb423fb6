#include "jobs/job_processes.h"

#include "actions/app_remover.h"

namespace tarnwick {

ParentMap SystemJobProcesses::parents() { return ProcessTree::processParents(*tools_.commands); }

StateMap SystemJobProcesses::states() { return ProcessTree::processStates(*tools_.commands); }

std::vector<ProcessRow> SystemJobProcesses::rows(const std::vector<Pid>& pids) {
    return ProcessTree::fetch(*tools_.commands, *tools_.facts, pids);
}

std::vector<Pid> SystemJobProcesses::removeTree(Pid pid, const PidSet& kept) {
    return AppRemover::remove(tools_, {pid}, kept, selfPid_).ended;
}

}  // namespace tarnwick
