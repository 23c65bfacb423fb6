#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "jobs/job_state.h"

namespace tarnwick {

// The launchd reader of job states: the texts "launchctl" prints.
namespace LaunchctlText {

// Reads the top-level "key = value" lines of "launchctl print"; nested blocks are ignored.
JobState parsePrint(std::string_view printText);
// The labels "launchctl list" shows (loaded in the user's GUI domain).
std::set<std::string> labelsFromList(std::string_view listText);
// The labels "launchctl print-disabled" marks disabled.
std::set<std::string> disabledFromPrintDisabled(std::string_view printDisabledText);

}  // namespace LaunchctlText

}  // namespace tarnwick
