#include "actions/process_ender.h"

#include <cerrno>
#include <system_error>

#include "process/process_tree.h"

namespace tarnwick::ProcessEnder {

std::vector<Pid> signalAction(SignalSender& signals, const std::vector<Pid>& pids, bool force,
                              const PidSet& kept) {
    std::vector<Pid> signalled;
    PidSet seen;
    for (auto pid : pids) {
        if (!isSignallable(pid) || kept.contains(pid) || !seen.insert(pid).second) continue;
        if (signals.send(pid, force ? ProcessSignal::kill : ProcessSignal::terminate) == 0)
            signalled.push_back(pid);
    }
    return signalled;
}

EndOutcome endEach(SignalSender& signals, const std::vector<Pid>& pids, std::string_view label,
                   bool force, const PidSet& protectedPids, const PlatformWords& words) {
    EndOutcome outcome;
    PidSet seen;
    for (auto pid : pids) {
        if (!seen.insert(pid).second) continue;
        auto error = ProcessTree::end(signals, pid, force, protectedPids);
        if (!error) {
            outcome.ended.push_back(pid);
        } else {
            outcome.denied.push_back(pid);
            outcome.failure = refusalText(*error, label, words);
        }
    }
    return outcome;
}

std::string refusalText(int error, std::string_view label, const PlatformWords& words) {
    if (error == EPERM) {
        return std::string(words.system) + " did not let Pellmark end " + std::string(label) +
               ". It belongs to another user or to the system.";
    }
    return std::error_code(error, std::generic_category()).message();
}

}  // namespace tarnwick::ProcessEnder
