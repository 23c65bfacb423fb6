/*
 * Scripts the outcome of signals and records those whose listed start time matches. Tests set
 * start times, errors and a hook; deliver consults them in that order, and sent and pidsSent read
 * the record back. One mutex guards all of this state.
 */
#include "platform/fake/fake_signal_sender.h"

#include <cerrno>

namespace tarnwick {

void FakeSignalSender::failFor(Pid pid, int error) {
    std::lock_guard lock(mutex_);
    errors_[pid] = error;
}

void FakeSignalSender::onDeliver(std::function<int(Pid, ProcessSignal)> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

void FakeSignalSender::setStartTime(Pid pid, StartTime start) {
    std::lock_guard lock(mutex_);
    starts_[pid] = start;
}

void FakeSignalSender::vanish(Pid pid) {
    std::lock_guard lock(mutex_);
    // An empty entry is not a missing one: a missing pid runs since kDefaultStart, while an empty
    // one equals no start time, so deliver answers ESRCH.
    starts_[pid] = std::nullopt;
}

StartTimes FakeSignalSender::listed(const std::vector<Pid>& pids) {
    StartTimes out;
    for (auto pid : pids) out.emplace(pid, kDefaultStart);
    return out;
}

std::optional<StartTime> FakeSignalSender::readStartTime(Pid pid) {
    std::lock_guard lock(mutex_);
    if (auto it = starts_.find(pid); it != starts_.end()) return it->second;
    return kDefaultStart;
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

int FakeSignalSender::deliver(Pid pid, StartTime listedStart, ProcessSignal signal) {
    std::function<int(Pid, ProcessSignal)> hook;
    {
        std::lock_guard lock(mutex_);
        auto start = starts_.find(pid);
        const auto now = start == starts_.end() ? std::optional(kDefaultStart) : start->second;
        if (now != listedStart) return ESRCH;
        // Recorded before the chosen error is looked up, so a signal that fails with EPERM still
        // shows in sent().
        sent_.push_back({pid, signal});
        if (auto it = errors_.find(pid); it != errors_.end() && it->second != 0) return it->second;
        hook = hook_;
    }
    // Called on a copy, after the lock is released, so the hook may itself call vanish or
    // setStartTime without deadlock.
    return hook ? hook(pid, signal) : 0;
}

}  // namespace tarnwick
