#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/job_scope.h"

namespace tarnwick {

// One background job as its definition file declares it: a launchd property list on macOS, a
// systemd service unit on Linux. Each has its own reader (JobPlist::read, jobFromServiceUnit).
struct JobDefinition {
    std::string label;  // the launchd label, or the unit's name ("backup.service")
    JobScope scope = JobScope::user;
    std::string definitionPath;          // the file it was read from
    std::string program;                 // what it runs
    std::vector<std::string> arguments;  // the whole command, program first, where known
    bool runAtLoad = false;              // started at login (user jobs) or boot (system jobs)
    bool keepAlive = false;              // started again whenever it ends
    std::optional<std::int64_t> startIntervalSeconds;
    std::vector<std::string> calendar;  // one formatted text per calendar entry
    std::vector<std::string> watchPaths;
    std::vector<std::string> onDemand;  // "On connection", "On disk mount", "On queue files"
    std::optional<std::string> stdoutPath;
    std::optional<std::string> stderrPath;

    // "2 d", "3 h", "90 s", "5 min".
    static std::string duration(std::int64_t seconds);

    std::optional<std::string> logPath() const;
    // When the service manager starts it, in words; ["On demand"] when nothing says.
    std::vector<std::string> triggers() const;

    friend bool operator==(const JobDefinition&, const JobDefinition&) = default;
};

}  // namespace tarnwick
