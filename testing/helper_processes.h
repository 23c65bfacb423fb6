#pragma once

// Real processes for tests: the project's sleeping test helper (pellmark-test-helper), started
// under chosen names, argument vectors and settings, waited for until it reports ready. Everything
// started is SIGKILLed and reaped when the object goes, even when the test fails half-way: every
// helper carries a token in its environment that finds even those that detached or were orphaned.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "testing/temp_folder.h"

namespace tarnwick::testing {

// One start of the helper and the processes of it that reported ready.
struct Started {
    std::int32_t spawned = 0;                                  // the process that was started
    std::vector<std::pair<std::int32_t, std::int32_t>> ready;  // pid, parent pid
    bool detached = false;                                     // whether it detached (DETACH)

    std::vector<std::int32_t> pids() const;
    // The process that carries on: the one started, or for a detaching start its grandchild.
    std::int32_t pid() const;
};

// Where helpers orphaned during a test go: back to the test process (a child subreaper), so that
// they are reaped even where pid 1 reaps nothing, or to the system, for tests about adoption.
enum class Orphans { comeBackHere, goToTheSystem };

class HelperProcesses {
public:
    // Settings by the name after "PELLMARK_HELPER_" (DEPTH, FANOUT, ALLOC_MB, IGNORE_TERM, ...;
    // see the helper's own description). READY and RECORD are set by this class.
    using Settings = std::map<std::string, std::string>;

    explicit HelperProcesses(Orphans orphans = Orphans::comeBackHere);
    ~HelperProcesses();
    HelperProcesses(const HelperProcesses&) = delete;
    HelperProcesses& operator=(const HelperProcesses&) = delete;

    // A private folder for this object's files.
    const std::filesystem::path& dir() const { return folder_.path(); }

    // Starts the helper itself and waits until `expectedMembers` processes of it have reported
    // ready. Returns the started process's pid.
    std::int32_t start(const Settings& settings = {}, std::size_t expectedMembers = 1);

    // Starts the helper as the program `program` with `argv` (argv[0] included): a bare name
    // becomes a symlink of that name in a private folder, a path is started as it stands. Waits
    // until `expectedMembers` processes of it have reported ready.
    Started startAs(const std::string& program, const std::vector<std::string>& argv,
                    const Settings& settings = {}, std::size_t expectedMembers = 1);

    // pid -> parent pid of every process that reported ready, start by start in report order.
    std::vector<std::pair<std::int32_t, std::int32_t>> members() const;
    // The pids that recorded a SIGTERM, in the order they wrote it.
    std::vector<std::int32_t> termOrder() const;
    // Waits until `pid` has recorded its SIGTERM, at most `seconds`; whether it did.
    bool waitForTermRecord(std::int32_t pid, double seconds) const;
    // Waits until `count` processes have reported ready in all, at most `seconds`.
    bool waitForMembers(std::size_t count, double seconds) const;
    // Whether `pid` (one of this object's helpers) has handled every signal sent to it so far and
    // still runs: it is sent a real-time signal, which the kernel delivers only after pending
    // standard ones, and answers it within `seconds` unless it was stopped or has ended. Lets a
    // test check that nothing was sent without sleeping for a while and hoping.
    bool settled(std::int32_t pid, double seconds) const;

    // Kills and reaps everything started so far.
    void stopAll();

    // Whether `pid` exists and is not a zombie.
    static bool isRunning(std::int32_t pid);

private:
    Started launch(const std::filesystem::path& executable, const std::vector<std::string>& argv,
                   const Settings& settings, std::size_t expectedMembers);
    std::vector<std::int32_t> carryingToken() const;

    TempFolder folder_;
    std::string token_;
    std::filesystem::path record_;
    std::filesystem::path settled_;
    std::vector<std::int32_t> started_;  // spawned pids still ours to reap (0 once reaped)
    std::vector<std::filesystem::path> readyFiles_;
    int previousSubreaper_ = 0;  // the process's child-subreaper setting before this object
};

}  // namespace tarnwick::testing
