#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/background_actions.h"
#include "jobs/background_job.h"
#include "jobs/job_processes.h"
#include "platform/command_runner.h"

namespace tarnwick {

// What one scan of the background jobs found.
struct JobScan {
    std::vector<BackgroundJob> jobs;  // heaviest first
    // Why the list may be incomplete (the service manager could not be reached); nothing when
    // every source answered.
    std::optional<std::string> note;
};

using JobActionResult = BackgroundActions::Result;

// The programs that start themselves in the background and the three things the background page
// does with them: list them, stop one, and keep one from (or let it) start again. launchd jobs on
// macOS, systemd services on Linux; the page and its flows do not know which.
class JobSource {
public:
    virtual ~JobSource() = default;

    // Every job, heaviest first. Blocks for the whole scan; safe to call from a worker thread.
    virtual JobScan scan() = 0;
    // Why the job's buttons are disabled; nothing when it may be acted on.
    virtual std::optional<std::string> refusal(const BackgroundJob& job) const = 0;
    // Stops the job, and keeps it from starting again when `disable`. Blocks (child processes,
    // a password prompt); never throws.
    virtual JobActionResult stop(const BackgroundJob& job, bool disable, const PidSet& kept) = 0;
    // Keeps the job from starting at login or boot (`disabled`), or lets it again. Blocks.
    virtual JobActionResult setDisabled(const BackgroundJob& job, bool disabled) = 0;
    // Whether journal() can show something for jobs that write no log file of their own.
    virtual bool keepsJournal() const { return false; }
    // The job's recent lines from the system journal; nothing when there is no journal to ask.
    virtual std::optional<std::string> journal(const BackgroundJob&) { return std::nullopt; }
};

// What a job source needs from the machine.
struct JobSourceSetup {
    std::shared_ptr<CommandRunner> commands;
    std::shared_ptr<JobProcesses> processes;
    std::string home;
    std::uint32_t uid = 0;
};

// The job source of this operating system: systemd services on Linux, launchd jobs on macOS.
std::unique_ptr<JobSource> makeJobSource(JobSourceSetup setup);

// Heaviest first, then more zombies, running, loaded, and the label.
void sortBackgroundJobs(std::vector<BackgroundJob>& jobs);

}  // namespace tarnwick
