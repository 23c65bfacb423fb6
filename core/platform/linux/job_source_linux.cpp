#include "common/search_path.h"
#include "jobs/systemd_job_source.h"

namespace tarnwick {

std::unique_ptr<JobSource> makeJobSource(JobSourceSetup setup) {
    SystemdJobSource::Setup systemd;
    systemd.machine = std::move(setup);
    systemd.searchPath = processSearchPath();
    return std::make_unique<SystemdJobSource>(std::move(systemd));
}

}  // namespace tarnwick
