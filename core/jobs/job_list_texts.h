#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/background_actions.h"
#include "jobs/background_job.h"

namespace tarnwick {

// Which jobs the background list shows: those with a process, those the service manager has
// loaded, or every one. Its stored text is also the segment's title.
enum class JobFilter { running, loaded, all };

inline constexpr JobFilter kJobFilters[] = {JobFilter::running, JobFilter::loaded, JobFilter::all};

// The words of the background list, its rows and its two flows, in one place so that the page
// only lays them out. Texts that name the platform take their words from the platform table.
namespace JobListTexts {

std::string_view filterText(JobFilter filter);  // "Running", "Loaded", "All"
bool admits(JobFilter filter, const BackgroundJob& job);

// "Reading launchd" while nothing was found yet; else "R of T jobs running, holding M", with
// ", Z zombie process(es) left behind" when there are zombies.
std::string summary(const std::vector<BackgroundJob>& jobs);
// "No running jobs match." and so on.
std::string noMatch(JobFilter filter);

std::string lockHelp(JobScope scope);  // empty for the user's own jobs
// The full command line: the program and the arguments after the first.
std::string commandLine(const JobDefinition& plist);
// The origin summary and the triggers: "Package cron · At boot, Kept alive".
std::string secondLine(const BackgroundJob& job);
std::string jobFileHelp(const BackgroundJob& job);  // the job file's path

std::string memory(const BackgroundJob& job);       // "-" when not running
std::string memoryHelp(const BackgroundJob& job);   // "N processes in this job's tree" from 2 on
std::string cpu(const BackgroundJob& job);          // "1.5%", "-" when not running
std::string zombies(const BackgroundJob& job);      // the count, "-" for none
std::string zombiesHelp(const BackgroundJob& job);  // the first six pids
std::string restarts(const BackgroundJob& job);     // restarts when loaded and kept alive
std::string restartsHelp(const BackgroundJob& job);
std::string lastExit(const BackgroundJob& job);  // "-" when none

// The button beside a loaded job and its help; "Enable" / "Disable" otherwise.
std::string actionTitle(const BackgroundJob& job);
std::string actionHelp(const BackgroundJob& job, const std::optional<std::string>& refusal);
std::string revealHelp();
// The log button's help: the log file, else the journal when the source keeps one, else "This
// job writes no log file".
std::string logHelp(const std::optional<std::string>& logPath, bool journal);

// The stop confirmation.
std::string stopTitle(const BackgroundJob& job);
std::string stopMessage(const BackgroundJob& job);
// The status line during and after the flows.
std::string stopping(const BackgroundJob& job);
std::string stopped(const BackgroundJob& job, const BackgroundActions::Result& result);
std::string setDisabledDone(const BackgroundJob& job, bool disabled,
                            const BackgroundActions::Result& result);

}  // namespace JobListTexts

}  // namespace tarnwick
