#pragma once

#include <mutex>

#include "platform/service_processes.h"

namespace tarnwick {

// ServiceProcesses for tests: the jobs set here, and whether booting out ends them (launchd's
// way, as on macOS, by default) or not (systemd's, as on Linux). Set `bootoutEnds` before use.
class FakeServiceProcesses : public ServiceProcesses {
public:
    bool bootoutEnds = true;

    void set(ServiceJobMap jobs);
    void add(Pid pid, std::string label);

    ServiceJobMap jobs() override;
    bool bootoutEndsJobs() const override { return bootoutEnds; }

private:
    mutable std::mutex mutex_;
    ServiceJobMap jobs_;
};

}  // namespace tarnwick
