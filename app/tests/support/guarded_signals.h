#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "core/platform/signal_sender.h"

namespace tarnwick::test {

// The real signal sender, but only for processes the test started itself: every other pid is
// recorded and answered "no such process" without a signal. Tests run as root here, so a wrong
// pid must never reach kill(2). A pid the test did not start reads as started at
// kUnlistedStart, so that a listing of it is recorded and a signal to it reaches deliver.
class GuardedSignals final : public SignalSender {
public:
    struct Sent {
        Pid pid;
        ProcessSignal signal;
        bool delivered;
    };

    static constexpr StartTime kUnlistedStart = 1;

    GuardedSignals() : real_(makeSignalSender()) {}

    void allow(Pid pid) {
        std::lock_guard lock(mutex_);
        allowed_.insert(pid);
    }
    std::vector<Sent> sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    std::vector<Pid> pidsSent() const {
        std::vector<Pid> out;
        for (const auto& s : sent()) out.push_back(s.pid);
        return out;
    }

protected:
    std::optional<StartTime> readStartTime(Pid pid) override {
        {
            std::lock_guard lock(mutex_);
            if (!allowed_.contains(pid)) return kUnlistedStart;
        }
        return real_->startTime(pid);
    }
    int deliver(Pid pid, StartTime listedStart, ProcessSignal signal) override {
        std::lock_guard lock(mutex_);
        const bool allowed = allowed_.contains(pid);
        sent_.push_back({pid, signal, allowed});
        return allowed ? real_->send(pid, listedStart, signal) : ESRCH;
    }

private:
    std::unique_ptr<SignalSender> real_;
    mutable std::mutex mutex_;
    std::set<Pid> allowed_;
    std::vector<Sent> sent_;
};

}  // namespace tarnwick::test
