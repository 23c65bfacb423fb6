#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/pid.h"

namespace tarnwick {

// What "launchctl print" says about a loaded job.
struct LaunchState {
    std::optional<std::string> state;  // e.g. "running", "not running"
    std::optional<Pid> pid;
    std::optional<std::int64_t> runs;     // how often launchd started it
    std::optional<std::string> lastExit;  // the last exit in plain words

    // Reads the top-level "key = value" lines of "launchctl print"; nested blocks are ignored.
    static LaunchState parse(std::string_view printText);
    // The labels "launchctl list" shows (loaded in the user's GUI domain).
    static std::set<std::string> labelsFromList(std::string_view listText);
    // The labels "launchctl print-disabled" marks disabled.
    static std::set<std::string> disabledFromPrintDisabled(std::string_view printDisabledText);

    friend bool operator==(const LaunchState&, const LaunchState&) = default;
};

}  // namespace tarnwick
