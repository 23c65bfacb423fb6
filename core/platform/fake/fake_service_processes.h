#pragma once

#include <mutex>

#include "platform/service_processes.h"

namespace tarnwick {

// ServiceProcesses for tests: the jobs set here, and whether booting out ends them (launchd's
// way, as on macOS) or not (systemd's, as on Linux).
class FakeServiceProcesses : public ServiceProcesses {
public:
    explicit FakeServiceProcesses(bool bootoutEnds = true) : bootoutEnds_(bootoutEnds) {}

    void set(ServiceJobMap jobs);
    void add(Pid pid, std::string label);

    ServiceJobMap jobs() override;
    bool bootoutEndsJobs() const override { return bootoutEnds_; }

private:
    mutable std::mutex mutex_;
    ServiceJobMap jobs_;
    bool bootoutEnds_;
};

}  // namespace tarnwick
