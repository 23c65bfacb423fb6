#pragma once

#include <cerrno>
#include <memory>
#include <string_view>

#include "platform/pid.h"

namespace tarnwick {

// The three signals the product ever sends.
enum class ProcessSignal { terminate, kill, stop };

// "SIGTERM", "SIGKILL" or "SIGSTOP", for traces and test output.
std::string_view signalName(ProcessSignal signal);

// Sends signals to single processes. The public entry refuses every pid below 2 before an
// implementation sees it, so no implementation can signal a process group, init or launchd.
class SignalSender {
public:
    virtual ~SignalSender() = default;

    // Sends `signal` to the one process `pid`: 0 when delivered, else the system error number
    // (EPERM, without sending anything, for pids below 2).
    int send(Pid pid, ProcessSignal signal) {
        if (!isSignallable(pid)) return EPERM;
        return deliver(pid, signal);
    }

protected:
    // Delivers `signal` to `pid` (always 2 or above): 0 on success, else the system error number.
    virtual int deliver(Pid pid, ProcessSignal signal) = 0;
};

// The signal sender of this operating system.
std::unique_ptr<SignalSender> makeSignalSender();

}  // namespace tarnwick
