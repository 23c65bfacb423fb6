#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobs/job_definition.h"
#include "jobs/job_origin.h"
#include "jobs/job_state.h"
#include "platform/pid.h"

namespace tarnwick {

// One background job as the background list shows it and the job actions act on it.
struct BackgroundJob {
    JobDefinition definition;
    JobOrigin origin;
    bool loaded = false;       // its service manager has it loaded
    bool disabled = false;     // kept from starting at login or boot
    JobState state;            // empty when not loaded
    std::vector<Pid> tree;     // its process and all descendants, breadth-first
    double footprintMB = 0;    // memory of the live processes of the tree
    double cpu = 0;            // summed %cpu of the live processes of the tree
    std::vector<Pid> zombies;  // tree processes that exited and were never collected

    // "<scope stored text>:<label>", e.g. "userAgent:com.example.agent".
    std::string id() const;
    bool running() const { return state.pid.has_value(); }
    // How often the service manager started it again: runs - 1 (runs counts as 1 when absent),
    // never below 0.
    std::int64_t restarts() const;

    friend bool operator==(const BackgroundJob&, const BackgroundJob&) = default;
};

}  // namespace tarnwick
