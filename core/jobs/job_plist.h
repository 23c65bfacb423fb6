#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/launch_scope.h"

namespace tarnwick {

// The numeric fields of one "StartCalendarInterval" dictionary; absent when missing or not a
// whole number.
struct CalendarEntry {
    std::optional<std::int64_t> weekday, month, day, hour, minute;
};

// What one launchd property-list file says about its job.
struct JobPlist {
    std::string label;
    LaunchScope scope = LaunchScope::userAgent;
    std::string plistPath;
    std::string program;                 // "Program", else the first of "ProgramArguments"
    std::vector<std::string> arguments;  // "ProgramArguments"
    bool runAtLoad = false;
    bool keepAlive = false;
    std::optional<std::int64_t> startIntervalSeconds;
    std::vector<std::string> calendar;  // one formatted text per calendar entry
    std::vector<std::string> watchPaths;
    std::vector<std::string> onDemand;  // "On connection", "On disk mount", "On queue files"
    std::optional<std::string> stdoutPath;
    std::optional<std::string> stderrPath;

    // Reads a property list in any format libplist understands; nullopt unless it is a
    // dictionary with a non-empty "Label" and something to run, and nullopt for one beyond
    // PlistLimits (1 MiB, 64 levels, 250 000 values) without parsing it.
    static std::optional<JobPlist> parse(std::string_view bytes, std::string path,
                                         LaunchScope scope);

    static std::string formatCalendar(const CalendarEntry& entry);
    // "2 d", "3 h", "90 s", "5 min".
    static std::string duration(std::int64_t seconds);

    std::optional<std::string> logPath() const;
    // The job's launchd service target, e.g. "gui/501/com.example.agent".
    std::string domainKey(std::uint32_t uid) const;
    // When launchd starts it, in words; ["On demand"] when nothing says.
    std::vector<std::string> triggers() const;

    friend bool operator==(const JobPlist&, const JobPlist&) = default;
};

}  // namespace tarnwick
