#include "tests/support/fake_process_table.h"

#include <cerrno>

namespace tarnwick::testing {
namespace {

// A shared_ptr that does not own: the table outlives every use of its tools.
template <class T>
std::shared_ptr<T> borrowed(T& object) {
    return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
}

CommandResult printed(std::string text) { return CommandResult{true, 0, std::move(text), ""}; }

}  // namespace

FakeProcessTable::FakeProcessTable() {
    signals.onDeliver([this](Pid pid, ProcessSignal signal) { return onSignal(pid, signal); });
    publish();
}

void FakeProcessTable::add(Pid pid, Pid parent, std::string state) {
    parents_[pid] = parent;
    states_[pid] = std::move(state);
    publish();
}

void FakeProcessTable::addLaunchdJob(Pid pid, std::string label) {
    launchd_[pid] = std::move(label);
    publish();
}

bool FakeProcessTable::alive(Pid pid) const {
    auto it = states_.find(pid);
    return it != states_.end() && !it->second.starts_with('Z');
}

ProcessTools FakeProcessTable::tools() {
    return ProcessTools{borrowed<CommandRunner>(runner), borrowed<SignalSender>(signals),
                        borrowed<ProcessFacts>(facts), borrowed<MonotonicClock>(clock)};
}

void FakeProcessTable::publish() {
    std::string parents;
    std::string states;
    for (const auto& [pid, parent] : parents_)
        parents += "  " + std::to_string(pid) + " " + std::to_string(parent) + "\n";
    for (const auto& [pid, state] : states_)
        states += "  " + std::to_string(pid) + " " + state + "\n";
    runner.serve({"/bin/ps", "-Ao", "pid=,ppid="}, printed(parents));
    runner.serve({"/bin/ps", "-Ao", "pid=,stat="}, printed(states));
    if (!launchd_.empty()) {
        std::string list = "PID\tStatus\tLabel\n";
        for (const auto& [pid, label] : launchd_)
            list += std::to_string(pid) + "\t0\t" + label + "\n";
        runner.serve({"/bin/launchctl", "list"}, printed(list));
    }
}

int FakeProcessTable::onSignal(Pid pid, ProcessSignal signal) {
    if (!states_.contains(pid)) return ESRCH;
    // A zombie takes signals without effect.
    if (states_[pid].starts_with('Z')) return 0;
    bool dies = (signal == ProcessSignal::terminate && !ignoresTerm.contains(pid) &&
                 !unkillable.contains(pid)) ||
                (signal == ProcessSignal::kill && !unkillable.contains(pid));
    if (signal == ProcessSignal::stop) states_[pid] = "T";
    if (dies) {
        if (deadBecomeZombies) {
            states_[pid] = "Z";
        } else {
            states_.erase(pid);
            parents_.erase(pid);
        }
    }
    publish();
    return 0;
}

}  // namespace tarnwick::testing
