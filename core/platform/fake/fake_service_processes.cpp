/*
 * Holds a job map behind one mutex, so a test can change the jobs while another thread asks for a
 * copy.
 */
#include "platform/fake/fake_service_processes.h"

namespace tarnwick {

void FakeServiceProcesses::set(ServiceJobMap jobs) {
    std::lock_guard lock(mutex_);
    jobs_ = std::move(jobs);
}

void FakeServiceProcesses::add(Pid pid, std::string label) {
    std::lock_guard lock(mutex_);
    jobs_[pid] = std::move(label);
}

ServiceJobMap FakeServiceProcesses::jobs() {
    std::lock_guard lock(mutex_);
    return jobs_;
}

}  // namespace tarnwick
