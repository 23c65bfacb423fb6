#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/signal_sender.h"

namespace tarnwick {

// A SignalSender for tests: records every signal that passed the pid guard and answers with the
// error chosen for that pid (0, delivered, by default). An optional hook lets a test play the
// kernel: it sees each signal and answers with the error number (0 when delivered).
class FakeSignalSender : public SignalSender {
public:
    struct Sent {
        Pid pid;
        ProcessSignal signal;
        friend bool operator==(const Sent&, const Sent&) = default;
    };

    // Every later signal to `pid` fails with `error` (for example ESRCH or EPERM).
    void failFor(Pid pid, int error);
    // Decides the answer to each signal that has no chosen error.
    void onDeliver(std::function<int(Pid, ProcessSignal)> hook);

    std::vector<Sent> sent() const;
    // The pids that got `signal`, in order.
    std::vector<Pid> pidsSent(ProcessSignal signal) const;

protected:
    int deliver(Pid pid, ProcessSignal signal) override;

private:
    mutable std::mutex mutex_;
    std::map<Pid, int> errors_;
    std::function<int(Pid, ProcessSignal)> hook_;
    std::vector<Sent> sent_;
};

}  // namespace tarnwick
