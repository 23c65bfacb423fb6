#pragma once

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/pid.h"

namespace tarnwick {

// The three signals the product ever sends.
enum class ProcessSignal { terminate, kill, stop };

// "SIGTERM", "SIGKILL" or "SIGSTOP", for traces and test output.
std::string_view signalName(ProcessSignal signal);

// Sends signals to single processes, and only to the process that was listed: every signal
// names the start time recorded when the pid was seen, and a pid that is gone or now belongs to
// another process gets nothing (ESRCH). The public entries refuse every pid below 2 before an
// implementation sees it, so no implementation can signal a process group, init or launchd.
class SignalSender {
public:
    virtual ~SignalSender() = default;

    // The start time of the process that has `pid` now; nullopt when there is none (or it
    // cannot be read), and for pids below 2.
    std::optional<StartTime> startTime(Pid pid) {
        if (!isSignallable(pid)) return std::nullopt;
        return readStartTime(pid);
    }
    // The start times of those of `pids` that are running now.
    StartTimes startTimes(const std::vector<Pid>& pids) {
        StartTimes out;
        for (auto pid : pids) {
            if (out.contains(pid)) continue;
            if (auto start = startTime(pid)) out.emplace(pid, *start);
        }
        return out;
    }

    // Sends `signal` to `pid` if it is still the process that started at `listedStart`: 0 when
    // delivered; ESRCH, without sending anything, when that process is gone or the pid was
    // reused; EPERM, without sending anything, for pids below 2; else the system error number.
    int send(Pid pid, StartTime listedStart, ProcessSignal signal) {
        if (!isSignallable(pid)) return EPERM;
        return deliver(pid, listedStart, signal);
    }
    // The same with the start time looked up in `listed`; a pid that was never listed is
    // treated as gone (ESRCH): there is no telling which process it meant.
    int send(Pid pid, const StartTimes& listed, ProcessSignal signal) {
        if (!isSignallable(pid)) return EPERM;
        auto it = listed.find(pid);
        if (it == listed.end()) return ESRCH;
        return deliver(pid, it->second, signal);
    }

protected:
    // The start time of the process `pid` (always 2 or above), nullopt when there is none.
    virtual std::optional<StartTime> readStartTime(Pid pid) = 0;
    // Delivers `signal` to `pid` (always 2 or above) if it started at `listedStart`: 0 on
    // success, ESRCH when gone or replaced, else the system error number.
    virtual int deliver(Pid pid, StartTime listedStart, ProcessSignal signal) = 0;
};

// The signal sender of this operating system.
std::unique_ptr<SignalSender> makeSignalSender();

}  // namespace tarnwick
