#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jobs/background_job.h"
#include "jobs/job_processes.h"
#include "platform/command_runner.h"

namespace tarnwick {

// Builds the background-job list in one pass: the property lists on disk, what launchctl says
// is loaded, disabled and running, the process table below each job, and who made each job.
// Keeps only the signer cache between scans; safe to call from several threads.
class BackgroundScanner {
public:
    using Directory = std::pair<JobScope, std::string>;

    // Without `directories` the three standard folders are read, user agents first.
    BackgroundScanner(CommandRunner& runner, JobProcesses& processes, std::string home,
                      std::uint32_t uid,
                      std::optional<std::vector<Directory>> directories = std::nullopt);

    // Every readable and parsable job property list, folder by folder, names ascending.
    std::vector<JobDefinition> plists() const;
    // The whole list, sorted; blocks while the launchctl, ps and codesign queries run.
    std::vector<BackgroundJob> scan();
    // Who made the job, with the signer looked up once per file and cached.
    JobOrigin origin(const JobDefinition& plist);
    // What "codesign -dvv" prints on standard error for `path`; nullopt when it cannot run.
    std::optional<std::string> codesign(const std::string& path);

    const std::vector<Directory>& directories() const { return directories_; }

private:
    std::optional<std::string> launchctl(const std::vector<std::string>& arguments);
    std::map<std::string, JobState> queryStates(const std::vector<JobDefinition>& plists,
                                                const std::set<std::string>& loaded);

    CommandRunner& runner_;
    JobProcesses& processes_;
    std::string home_;
    std::uint32_t uid_;
    std::vector<Directory> directories_;
    std::mutex lock_;  // guards signers_ and, during a scan, the shared state map
    std::map<std::string, std::optional<std::string>> signers_;
};

}  // namespace tarnwick
