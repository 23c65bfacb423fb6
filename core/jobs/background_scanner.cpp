/*
 * Reads the job files of each launchd folder, asks launchctl which jobs are loaded or disabled,
 * and hands all of it with a process snapshot to joinBackgroundJobs. The order in scan() matters:
 * the state queries need the parsed files and the loaded labels, and the process table is read
 * only for the pids those queries returned. A file that cannot be read or a command that gives no
 * output leaves its part empty and does not end the scan. One mutex guards both the state map that
 * the query threads fill and the signer cache, and it is not held while a command runs.
 */
#include "jobs/background_scanner.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "common/atomic_file.h"
#include "jobs/background_actions.h"
#include "jobs/background_join.h"
#include "jobs/job_plist.h"
#include "jobs/launchctl_text.h"
#include "jobs/plist_shape.h"
#include "pellmark/utf8.h"
#include "process/process_tree.h"

namespace tarnwick {
namespace {

constexpr const char* kCodesign = "/usr/bin/codesign";
// Upper bound on launchctl queries running at once within one scan, the calling thread included.
constexpr unsigned kMaxParallelQueries = 8;

std::vector<BackgroundScanner::Directory> standardDirectories(const std::string& home) {
    std::vector<BackgroundScanner::Directory> out;
    for (JobScope scope : kJobScopes) out.emplace_back(scope, launchdDirectory(scope, home));
    return out;
}

// A missing or unreadable folder gives an empty list, because the error-code overloads report
// through `ec` and do not throw. An error during the walk ends it and keeps the names found so
// far.
std::vector<std::string> plistNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.ends_with(".plist")) names.push_back(std::move(name));
    }
    // Directory iteration has no specified order, so sorting is what makes the result repeatable
    // between scans.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// The default folders are built from home_ and not from the `home` parameter, which has been moved
// from by then. This relies on home_ being declared before directories_ in the class, since
// members are initialised in declaration order.
BackgroundScanner::BackgroundScanner(CommandRunner& runner, JobProcesses& processes,
                                     std::string home, std::uint32_t uid,
                                     std::optional<std::vector<Directory>> directories)
    : runner_(runner),
      processes_(processes),
      home_(std::move(home)),
      uid_(uid),
      directories_(directories ? std::move(*directories) : standardDirectories(home_)) {}

std::vector<JobDefinition> BackgroundScanner::plists() const {
    std::vector<JobDefinition> out;
    for (const auto& [scope, folder] : directories_) {
        for (const std::string& name : plistNames(folder)) {
            const std::string path = folder + "/" + name;
            auto bytes = readWholeFile(path, PlistLimits{}.maxBytes);
            if (!bytes) continue;
            if (auto plist = JobPlist::read(*bytes, path, scope)) out.push_back(std::move(*plist));
        }
    }
    return out;
}

std::optional<std::string> BackgroundScanner::launchctl(const std::vector<std::string>& arguments) {
    return ProcessTree::run(runner_, ProcessTree::kLaunchctlPath, arguments);
}

std::map<std::string, JobState> BackgroundScanner::queryStates(
    const std::vector<JobDefinition>& plists, const std::set<std::string>& loaded) {
    // A label that could carry options or shell syntax is never put on a command line, so such a
    // job is simply not queried and reads as not loaded.
    std::vector<const JobDefinition*> queried;
    for (const JobDefinition& plist : plists) {
        if (!BackgroundActions::isSafeLabel(plist.label)) continue;
        // System daemons are queried even when `loaded` lacks them: that set comes from a plain
        // "launchctl list", which covers the caller's own domain when run without root.
        if (plist.scope == JobScope::system || loaded.count(plist.label) > 0) {
            queried.push_back(&plist);
        }
    }
    std::map<std::string, JobState> states;
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // Each thread claims the next free index, so no entry is queried twice and a slow query
        // holds up one thread only. Every worker steps past the end once and then stops.
        for (size_t i = next++; i < queried.size(); i = next++) {
            const JobDefinition& plist = *queried[i];
            const std::string key = JobPlist::serviceTarget(plist, uid_);
            auto text = launchctl({"print", key});
            // A job whose query gives no text gets no entry in the map.
            if (!text) continue;
            JobState state = LaunchctlText::parsePrint(*text);
            std::lock_guard guard(lock_);
            states[key] = std::move(state);
        }
    };
    // hardware_concurrency() may return 0 when the number is unknown, so at least two is assumed.
    const unsigned hardware = std::max(2u, std::thread::hardware_concurrency());
    // With 20 queried jobs on 12 hardware threads this is min(20, 12, 8) = 8; with 3 jobs it is 3,
    // and with none it is 0.
    const size_t threadCount = std::min<size_t>({queried.size(), hardware, kMaxParallelQueries});
    std::vector<std::jthread> threads;
    // Counts from 1 because the calling thread runs a worker as well.
    for (size_t i = 1; i < threadCount; ++i) threads.emplace_back(worker);
    if (threadCount > 0) worker();
    // This has to come before the return: `states` would otherwise be handed over while workers
    // may still write to it, as the vector's own destructor runs only afterwards.
    threads.clear();  // joins
    return states;
}

std::vector<BackgroundJob> BackgroundScanner::scan() {
    BackgroundSources sources;
    sources.uid = uid_;
    sources.plists = plists();
    const std::set<std::string> loaded =
        LaunchctlText::labelsFromList(launchctl({"list"}).value_or(""));
    sources.userDisabled = LaunchctlText::disabledFromPrintDisabled(
        launchctl({"print-disabled", launchdDomain(JobScope::user, uid_)}).value_or(""));
    sources.systemDisabled = LaunchctlText::disabledFromPrintDisabled(
        launchctl({"print-disabled", launchdDomain(JobScope::system, uid_)}).value_or(""));
    sources.states = queryStates(sources.plists, loaded);

    std::vector<Pid> jobPids;
    bool anyJobProcess = false;
    for (const auto& [key, state] : sources.states) anyJobProcess = anyJobProcess || state.pid;
    // When no job has a process, the process table is not read and the three process maps stay
    // empty.
    if (anyJobProcess) {
        sources.parents = processes_.parents();
        const ChildMap children = childMapFromParents(sources.parents);
        PidSet seen;
        for (const auto& [key, state] : sources.states) {
            if (!state.pid) continue;
            for (Pid pid : breadthFirstTree(*state.pid, children)) {
                // Trees overlap when one job's process descends from another's, so `seen` keeps
                // each pid in the request once.
                if (seen.insert(pid).second) jobPids.push_back(pid);
            }
        }
        for (ProcessRow& row : processes_.rows(jobPids)) sources.rows[row.pid] = std::move(row);
        sources.processStates = processes_.states();
    }
    return joinBackgroundJobs(sources,
                              [this](const JobDefinition& plist) { return origin(plist); });
}

// codesign writes its details to standard error, hence errorOutput. The exit status is not looked
// at, so the message it prints for an unsigned file comes back as text too.
std::optional<std::string> BackgroundScanner::codesign(const std::string& path) {
    CommandResult result = runner_.run(kCodesign, {"-dvv", path});
    if (!result.started) return std::nullopt;
    return replacingInvalidUtf8(result.errorOutput);
}

JobOrigin BackgroundScanner::origin(const JobDefinition& plist) {
    std::optional<std::string> signer;
    // Only absolute paths are handed to codesign: a path from a property list that begins with
    // "-" would otherwise be read as an option.
    auto path = JobOrigin::signaturePath(plist.label, plist.program, home_);
    if (path && path->starts_with("/")) {
        // The outer optional says whether the path is in the cache, the inner one whether a signer
        // was found. A path without a signer is therefore remembered as well and not looked up
        // again.
        std::optional<std::optional<std::string>> cached;
        {
            std::lock_guard guard(lock_);
            if (auto it = signers_.find(*path); it != signers_.end()) cached = it->second;
        }
        if (cached) {
            signer = *cached;
        } else {
            // Runs outside the lock so that a slow codesign does not block other threads. Two
            // threads that miss on the same path may both run it, and the later result stays in
            // the cache.
            auto text = codesign(*path);
            signer = text ? JobOrigin::signerFromCodesign(*text) : std::nullopt;
            std::lock_guard guard(lock_);
            signers_[*path] = signer;
        }
    }
    return JobOrigin::classify(plist.label, plist.program, plist.arguments, home_, signer);
}

}  // namespace tarnwick
