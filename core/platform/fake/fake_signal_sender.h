#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/signal_sender.h"

namespace tarnwick {

// A SignalSender for tests: records every signal that passed the pid guard and the identity
// check, and answers with the error chosen for that pid (0, delivered, by default). An optional
// hook lets a test play the kernel: it sees each signal and answers with the error number (0
// when delivered). Every pid is running and started at kDefaultStart unless a test says
// otherwise; a signal naming another start time is not sent (ESRCH).
class FakeSignalSender : public SignalSender {
public:
    static constexpr StartTime kDefaultStart = 1;

    struct Sent {
        Pid pid;
        ProcessSignal signal;
        friend bool operator==(const Sent&, const Sent&) = default;
    };

    // Every later signal to `pid` fails with `error` (for example ESRCH or EPERM).
    void failFor(Pid pid, int error);
    // Decides the answer to each signal that has no chosen error.
    void onDeliver(std::function<int(Pid, ProcessSignal)> hook);

    // From now on `pid` belongs to a process that started at `start` (a reused pid).
    void setStartTime(Pid pid, StartTime start);
    // From now on no process has `pid`.
    void vanish(Pid pid);
    // kDefaultStart for each of `pids`: what a listing of running processes records.
    static StartTimes listed(const std::vector<Pid>& pids);

    std::vector<Sent> sent() const;
    // The pids that got `signal`, in order.
    std::vector<Pid> pidsSent(ProcessSignal signal) const;

protected:
    std::optional<StartTime> readStartTime(Pid pid) override;
    int deliver(Pid pid, StartTime listedStart, ProcessSignal signal) override;

private:
    mutable std::mutex mutex_;
    std::map<Pid, int> errors_;
    std::map<Pid, std::optional<StartTime>> starts_;
    std::function<int(Pid, ProcessSignal)> hook_;
    std::vector<Sent> sent_;
};

}  // namespace tarnwick
