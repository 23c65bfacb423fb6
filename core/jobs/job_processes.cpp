#include "jobs/job_processes.h"

#include <algorithm>

#include "actions/app_remover.h"
#include "jobs/background_actions.h"

namespace tarnwick {
namespace {

// Whether a launchctl argument is harmless: anything but a service target, or a service target
// ("gui/501/<label>", "user/501/<label>", "system/<label>") whose label is safe. A bare domain
// ("gui/501") names no label.
bool isSafeLaunchctlArgument(std::string_view argument) {
    if (argument.starts_with("system/")) return BackgroundActions::isSafeLabel(argument.substr(7));
    if (!argument.starts_with("gui/") && !argument.starts_with("user/")) return true;
    const size_t domainEnd = argument.find('/', argument.find('/') + 1);
    if (domainEnd == std::string_view::npos) return true;
    return BackgroundActions::isSafeLabel(argument.substr(domainEnd + 1));
}

// Removing a job's tree boots out the launchd labels found in it; those come from the process
// table, not from the job, so they are checked here too: a launchctl command naming a label
// that is not safe is not run and reads as a tool that could not be started.
class SafeLabelCommands : public CommandRunner {
public:
    explicit SafeLabelCommands(std::shared_ptr<CommandRunner> inner) : inner_(std::move(inner)) {}

    CommandResult run(const std::string& path, const std::vector<std::string>& arguments) override {
        if (path == ProcessTree::kLaunchctlPath &&
            !std::all_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
                return isSafeLaunchctlArgument(argument);
            })) {
            return CommandResult{};
        }
        return inner_->run(path, arguments);
    }

private:
    std::shared_ptr<CommandRunner> inner_;
};

}  // namespace

SystemJobProcesses::SystemJobProcesses(ProcessTools tools, Pid selfPid)
    : tools_(std::move(tools)), selfPid_(selfPid) {
    tools_.commands = std::make_shared<SafeLabelCommands>(tools_.commands);
}

ParentMap SystemJobProcesses::parents() { return ProcessTree::processParents(*tools_.table); }

StateMap SystemJobProcesses::states() { return ProcessTree::processStates(*tools_.table); }

std::vector<ProcessRow> SystemJobProcesses::rows(const std::vector<Pid>& pids) {
    return ProcessTree::fetch(*tools_.table, *tools_.facts, pids);
}

std::vector<Pid> SystemJobProcesses::removeTree(Pid pid, const PidSet& kept) {
    // The pid was found by the stop operation that calls this a moment ago; it is identified
    // now, so that the tree is taken only if the pid still names that process throughout.
    return AppRemover::remove(tools_, {pid}, tools_.signals->startTimes({pid}), kept, selfPid_)
        .ended;
}

}  // namespace tarnwick
