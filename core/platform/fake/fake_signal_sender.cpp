#include "platform/fake/fake_signal_sender.h"

namespace tarnwick {

void FakeSignalSender::failFor(Pid pid, int error) {
    std::lock_guard lock(mutex_);
    errors_[pid] = error;
}

void FakeSignalSender::onDeliver(std::function<int(Pid, ProcessSignal)> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

std::vector<FakeSignalSender::Sent> FakeSignalSender::sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

std::vector<Pid> FakeSignalSender::pidsSent(ProcessSignal signal) const {
    std::lock_guard lock(mutex_);
    std::vector<Pid> pids;
    for (const auto& s : sent_) {
        if (s.signal == signal) pids.push_back(s.pid);
    }
    return pids;
}

int FakeSignalSender::deliver(Pid pid, ProcessSignal signal) {
    std::function<int(Pid, ProcessSignal)> hook;
    {
        std::lock_guard lock(mutex_);
        sent_.push_back({pid, signal});
        if (auto it = errors_.find(pid); it != errors_.end() && it->second != 0) return it->second;
        hook = hook_;
    }
    return hook ? hook(pid, signal) : 0;
}

}  // namespace tarnwick
