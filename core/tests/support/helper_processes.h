#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/pid.h"

namespace tarnwick::testing {

// A temporary folder removed with everything in it when the test ends.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Real helper processes (pellmark-test-helper) for one test. Every process they report is
// SIGKILLed and reaped when the object goes, even when the test failed half way. The test
// process becomes a child subreaper so that orphaned members come back to it to be reaped.
class HelperProcesses {
public:
    HelperProcesses();
    ~HelperProcesses();
    HelperProcesses(const HelperProcesses&) = delete;
    HelperProcesses& operator=(const HelperProcesses&) = delete;

    // Starts one helper with these PELLMARK_HELPER_* settings (READY and RECORD are set by
    // this class) and waits until `expectedMembers` members have reported ready. Returns the
    // started process's pid.
    Pid start(const std::map<std::string, std::string>& settings, std::size_t expectedMembers = 1);

    // pid -> parent pid of every member that reported ready, in the order they reported.
    std::vector<std::pair<Pid, Pid>> members() const;
    // The pids that recorded a SIGTERM, in the order they wrote it.
    std::vector<Pid> termOrder() const;
    // Waits until `pid` has recorded its SIGTERM, at most `seconds`; whether it did.
    bool waitForTermRecord(Pid pid, double seconds) const;
    // Waits until `count` members have reported ready, at most `seconds`.
    bool waitForMembers(std::size_t count, double seconds) const;

    const std::filesystem::path& readyFile() const { return ready_; }

    // Whether `pid` exists and is not a zombie.
    static bool isRunning(Pid pid);

private:
    void killAll();

    TempFolder folder_;
    std::filesystem::path ready_;
    std::filesystem::path record_;
    std::vector<Pid> started_;
};

}  // namespace tarnwick::testing
