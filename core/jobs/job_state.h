#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/pid.h"

namespace tarnwick {

// What the service manager says about a loaded job: launchd's "launchctl print", systemd's
// "systemctl show".
struct JobState {
    std::optional<std::string> state;     // e.g. "running", "not running"
    std::optional<Pid> pid;               // its main process while it runs
    std::optional<std::int64_t> runs;     // how often the service manager started it
    std::optional<std::string> lastExit;  // the last exit in plain words

    friend bool operator==(const JobState&, const JobState&) = default;
};

}  // namespace tarnwick
