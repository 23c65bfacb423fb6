#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/job_plist.h"

namespace tarnwick {

// One systemd unit file read as INI: "[Section]" headers and "Key=Value" assignments, "#" and
// ";" comments, a trailing backslash continuing a line.
class UnitFile {
public:
    static UnitFile parse(std::string_view text);

    // Every value of `key` in `section`, in file order; an empty assignment drops the values
    // before it, as systemd does for list settings.
    std::vector<std::string> values(std::string_view section, std::string_view key) const;
    // The last value of `key` in `section`.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

private:
    struct Entry {
        std::string section, key, value;
    };
    std::vector<Entry> entries_;
};

// Splits an ExecStart= command line into words the way systemd does: double or single quotes
// group, a backslash escapes the next character.
std::vector<std::string> splitUnitCommandLine(std::string_view text);

// A systemd time span ("90", "15min", "1h 30min", "2d", "500ms") in whole seconds; nullopt when
// the text is not one.
std::optional<std::int64_t> parseTimeSpanSeconds(std::string_view text);

// The units beside a service that start it: a timer, a path unit or a socket of the same name.
struct UnitCompanions {
    std::optional<std::string> timerText;
    std::optional<std::string> pathText;
    std::string pathUnitPath;  // where the path unit lies, for a path unit that names no path
    std::optional<std::string> socketText;
};

// What a service unit says, in the shape of a job description: label = the unit's name,
// program and arguments from the first ExecStart= (prefixes "-@+!:|" removed; with "@" the
// second word is argv[0]), kept alive for the restarting Restart= values, run at load when
// [Install] WantedBy= or RequiredBy= names a target, "Every …" and calendar entries from a timer,
// watched paths from a path unit, "On connection" from a socket, the log from StandardOutput= /
// StandardError= of the forms file:, append: and truncate:. nullopt without an ExecStart=.
std::optional<JobDefinition> jobFromServiceUnit(std::string_view text, std::string name,
                                                std::string path, JobScope scope,
                                                const UnitCompanions& companions = {});

}  // namespace tarnwick
