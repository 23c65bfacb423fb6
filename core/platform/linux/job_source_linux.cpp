#include <cstdlib>

#include "jobs/systemd_job_source.h"

namespace tarnwick {

std::unique_ptr<JobSource> makeJobSource(JobSourceSetup setup) {
    SystemdJobSource::Setup systemd;
    systemd.machine = std::move(setup);
    // Other folders of root's own programs may stand in for the system's (the end-to-end tests
    // use it); whatever is named there must still pass the same ownership checks.
    if (const char* folders = std::getenv("PELLMARK_SYSTEM_TOOLS"); folders && *folders)
        systemd.toolFolders = folders;
    return std::make_unique<SystemdJobSource>(std::move(systemd));
}

}  // namespace tarnwick
