/*
 * Derives display texts, such as the start conditions in words, from a job definition's own
 * fields.
 */
#include "jobs/job_definition.h"

namespace tarnwick {

// Tries the largest unit first and uses it only when it divides evenly: 7200 gives "2 h", 5400
// gives "90 min" and 90 gives "90 s".
std::string JobDefinition::duration(std::int64_t seconds) {
    if (seconds % 86400 == 0) return std::to_string(seconds / 86400) + " d";
    if (seconds % 3600 == 0) return std::to_string(seconds / 3600) + " h";
    if (seconds % 60 != 0) return std::to_string(seconds) + " s";
    return std::to_string(seconds / 60) + " min";
}

std::optional<std::string> JobDefinition::logPath() const {
    // Standard output wins when both paths are set.
    return stdoutPath ? stdoutPath : stderrPath;
}

std::vector<std::string> JobDefinition::triggers() const {
    std::vector<std::string> out;
    if (keepAlive) out.emplace_back("Kept alive");
    if (runAtLoad) out.emplace_back(scope == JobScope::system ? "At boot" : "At login");
    if (startIntervalSeconds) out.push_back("Every " + duration(*startIntervalSeconds));
    out.insert(out.end(), calendar.begin(), calendar.end());
    if (!watchPaths.empty()) out.emplace_back("On file change");
    out.insert(out.end(), onDemand.begin(), onDemand.end());
    if (out.empty()) out.emplace_back("On demand");
    return out;
}

}  // namespace tarnwick
