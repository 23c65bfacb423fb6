#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/signal_sender.h"

namespace tarnwick {

// A SignalSender for tests: records every signal that passed the pid guard and answers with the
// error chosen for that pid (0, delivered, by default). An optional hook lets a test change its
// fake process table when a signal arrives.
class FakeSignalSender : public SignalSender {
public:
    struct Sent {
        Pid pid;
        ProcessSignal signal;
        friend bool operator==(const Sent&, const Sent&) = default;
    };

    // Every later signal to `pid` fails with `error` (for example ESRCH or EPERM).
    void failFor(Pid pid, int error);
    // Called after each delivered signal.
    void onDeliver(std::function<void(Pid, ProcessSignal)> hook);

    std::vector<Sent> sent() const;
    // The pids that got `signal`, in order.
    std::vector<Pid> pidsSent(ProcessSignal signal) const;

protected:
    int deliver(Pid pid, ProcessSignal signal) override;

private:
    mutable std::mutex mutex_;
    std::map<Pid, int> errors_;
    std::function<void(Pid, ProcessSignal)> hook_;
    std::vector<Sent> sent_;
};

}  // namespace tarnwick
