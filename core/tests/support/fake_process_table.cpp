/*
 * Simulates processes with two maps keyed by pid, one for parents and one for states, and answers
 * the process queries from them. The constructor hooks onSignal into the fake signal sender, so a
 * signal sent through the tools changes the same maps that the next listing reads.
 */
#include "tests/support/fake_process_table.h"

#include <cerrno>

namespace tarnwick::testing {
namespace {

// A shared_ptr that does not own: the table outlives every use of its tools.
template <class T>
std::shared_ptr<T> borrowed(T& object) {
    // The aliasing constructor with an empty owner gives a pointer that has no control block, so
    // nothing is deleted when the last copy goes.
    return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
}

}  // namespace

FakeProcessTable::FakeProcessTable() {
    signals.onDeliver([this](Pid pid, ProcessSignal signal) { return onSignal(pid, signal); });
}

void FakeProcessTable::add(Pid pid, Pid parent, std::string state) {
    parents_[pid] = parent;
    states_[pid] = std::move(state);
}

void FakeProcessTable::addServiceJob(Pid pid, std::string label) {
    services.add(pid, std::move(label));
}

bool FakeProcessTable::alive(Pid pid) const {
    auto it = states_.find(pid);
    // A stopped process ("T") still counts as alive; a zombie and an erased pid do not.
    return it != states_.end() && !it->second.starts_with('Z');
}

ProcessTools FakeProcessTable::tools() {
    return ProcessTools{borrowed<CommandRunner>(runner), borrowed<SignalSender>(signals),
                        borrowed<ProcessFacts>(facts),   borrowed<MonotonicClock>(clock),
                        borrowed<ProcessTable>(*this),   borrowed<ServiceProcesses>(services)};
}

ProcessListing FakeProcessTable::listing() {
    ProcessListing out;
    if (!readable) return out;
    for (const auto& [pid, parent] : parents_) {
        out[pid] = {parent, listsStartTimes ? signals.startTime(pid) : std::nullopt};
    }
    // Runs after `out` is filled, so a change made here shows up in the next listing and not in
    // the one returned now.
    if (afterListing) afterListing();
    return out;
}

StateMap FakeProcessTable::states() { return readable ? states_ : StateMap{}; }

std::vector<ProcessRow> FakeProcessTable::rows(const std::vector<Pid>& pids) {
    std::vector<ProcessRow> out;
    if (!readable) return out;
    for (auto pid : pids) {
        // Unknown pids are skipped, so the result can be shorter than `pids`.
        if (auto it = parents_.find(pid); it != parents_.end()) {
            const std::string name = "p" + std::to_string(pid);
            out.push_back(ProcessRow{pid, it->second, 1, 0, "00:01", name, name});
        }
    }
    return out;
}

ArgumentMap FakeProcessTable::arguments(const std::vector<Pid>& pids) {
    ArgumentMap out;
    if (!readable) return out;
    for (auto pid : pids) {
        if (parents_.contains(pid)) out[pid] = "p" + std::to_string(pid);
    }
    return out;
}

int FakeProcessTable::onSignal(Pid pid, ProcessSignal signal) {
    // The result is an errno value, 0 for success. This check comes first because operator[] below
    // would insert an empty state for an unknown pid.
    if (!states_.contains(pid)) return ESRCH;
    // A zombie takes signals without effect.
    if (states_[pid].starts_with('Z')) return 0;
    bool dies = (signal == ProcessSignal::terminate && !ignoresTerm.contains(pid) &&
                 !unkillable.contains(pid)) ||
                (signal == ProcessSignal::kill && !unkillable.contains(pid));
    if (signal == ProcessSignal::stop) states_[pid] = "T";
    if (dies) {
        if (deadBecomeZombies) {
            // The entry in parents_ stays, so the zombie is still listed.
            states_[pid] = "Z";
        } else {
            states_.erase(pid);
            parents_.erase(pid);
        }
    }
    return 0;
}

}  // namespace tarnwick::testing
