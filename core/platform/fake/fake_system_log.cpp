/*
 * Copies each line and its category into a list under a mutex; readers get a snapshot of that
 * list.
 */
#include "platform/fake/fake_system_log.h"

namespace tarnwick {

void FakeSystemLog::write(std::string_view category, std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.push_back({std::string(category), std::string(line)});
}

std::vector<FakeSystemLog::Line> FakeSystemLog::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

}  // namespace tarnwick
