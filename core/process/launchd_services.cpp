/*
 * Each call lists launchd's jobs anew through the shared runner; a failed listing gives an empty
 * map.
 */
#include "process/launchd_services.h"

#include "process/process_tree.h"

namespace tarnwick {

LaunchdServices::LaunchdServices(std::shared_ptr<CommandRunner> commands)
    : commands_(std::move(commands)) {}

ServiceJobMap LaunchdServices::jobs() {
    return ProcessTree::launchdServiceJobs(ProcessTree::launchdJobs(*commands_));
}

}  // namespace tarnwick
