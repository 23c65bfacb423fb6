// The macOS process table and service processes: ps and launchctl, through the portable readers
// in process/ (the rest of the macOS platform folder is still to come).
#include "platform/process_table.h"
#include "platform/service_processes.h"
#include "process/launchd_services.h"
#include "process/ps_process_table.h"

namespace tarnwick {

std::unique_ptr<ProcessTable> makeProcessTable(std::shared_ptr<CommandRunner> commands) {
    return std::make_unique<PsProcessTable>(std::move(commands));
}

std::unique_ptr<ServiceProcesses> makeServiceProcesses(std::shared_ptr<CommandRunner> commands) {
    return std::make_unique<LaunchdServices>(std::move(commands));
}

}  // namespace tarnwick
