#pragma once

#include "jobs/background_scanner.h"
#include "jobs/job_source.h"

namespace tarnwick {

// launchd jobs: the property lists of the three standard folders, launchctl for the state and
// the actions, osascript for administrator rights.
class LaunchdJobSource : public JobSource {
public:
    explicit LaunchdJobSource(
        JobSourceSetup setup,
        std::optional<std::vector<BackgroundScanner::Directory>> directories = std::nullopt);

    JobScan scan() override;
    std::optional<std::string> refusal(const BackgroundJob& job) const override;
    JobActionResult stop(const BackgroundJob& job, bool disable, const PidSet& kept) override;
    JobActionResult setDisabled(const BackgroundJob& job, bool disabled) override;

private:
    JobSourceSetup setup_;
    BackgroundScanner scanner_;
};

}  // namespace tarnwick
