#pragma once

#include <memory>

#include "platform/command_runner.h"
#include "platform/service_processes.h"

namespace tarnwick {

// launchd's jobs as "launchctl list" prints them, without the application instances
// ("application." labels): the macOS service processes, portable so that they are compiled and
// tested everywhere. Booting a job out keeps it stopped.
class LaunchdServices final : public ServiceProcesses {
public:
    explicit LaunchdServices(std::shared_ptr<CommandRunner> commands);

    ServiceJobMap jobs() override;
    bool bootoutEndsJobs() const override { return true; }

private:
    std::shared_ptr<CommandRunner> commands_;
};

}  // namespace tarnwick
