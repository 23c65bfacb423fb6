/*
 * Fulfils the job source interface for launchd by forwarding: scans go to a scanner built once,
 * while refusals and actions go to BackgroundActions with the user id, command runner and process
 * reader from the setup.
 */
#include "jobs/launchd_job_source.h"

namespace tarnwick {

// The scanner is built from setup_, not from the moved-from parameter, so setup_ must stay
// declared before scanner_.
LaunchdJobSource::LaunchdJobSource(
    JobSourceSetup setup, std::optional<std::vector<BackgroundScanner::Directory>> directories)
    : setup_(std::move(setup)),
      scanner_(*setup_.commands, *setup_.processes, setup_.home, setup_.uid,
               std::move(directories)) {}

JobScan LaunchdJobSource::scan() { return JobScan{scanner_.scan(), std::nullopt}; }

std::optional<std::string> LaunchdJobSource::refusal(const BackgroundJob& job) const {
    return BackgroundActions::refusal(job);
}

JobActionResult LaunchdJobSource::stop(const BackgroundJob& job, bool disable, const PidSet& kept) {
    return BackgroundActions::stop(job, disable, kept, setup_.uid, *setup_.commands,
                                   *setup_.processes);
}

JobActionResult LaunchdJobSource::setDisabled(const BackgroundJob& job, bool disabled) {
    return BackgroundActions::setDisabled(job, disabled, setup_.uid, *setup_.commands);
}

}  // namespace tarnwick
