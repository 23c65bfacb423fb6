#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "jobs/job_definition.h"

namespace tarnwick {

// The numeric fields of one "StartCalendarInterval" dictionary; absent when missing or not a
// whole number.
struct CalendarEntry {
    std::optional<std::int64_t> weekday, month, day, hour, minute;
};

// The launchd reader of job definitions: property-list files.
namespace JobPlist {

// Reads a property list in any format libplist understands; nullopt unless it is a dictionary
// with a non-empty "Label" and something to run, and nullopt for one beyond PlistLimits (1 MiB,
// 64 levels, 250 000 values) without parsing it.
std::optional<JobDefinition> read(std::string_view bytes, std::string path, JobScope scope);

// One calendar entry in words ("Mon 09:30", "every hour at :15").
std::string formatCalendar(const CalendarEntry& entry);

// The job's launchd service target, e.g. "gui/501/com.example.agent".
std::string serviceTarget(const JobDefinition& job, std::uint32_t uid);

}  // namespace JobPlist
}  // namespace tarnwick
