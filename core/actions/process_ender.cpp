/*
 * Sends ending signals to lists of pids and sorts the pids into lists by what happened. Both loops
 * work in request order, drop repeats through a local set and pass the recorded start times down
 * with each pid. One checks protection itself and calls the sender directly; the other leaves both
 * to ProcessTree::end and turns an error into text for the user.
 */
#include "actions/process_ender.h"

#include <cerrno>
#include <system_error>

#include "process/process_tree.h"

namespace tarnwick::ProcessEnder {

ActionOutcome signalAction(SignalSender& signals, const std::vector<Pid>& pids, bool force,
                           const PidSet& protectedPids, const StartTimes& listed) {
    ActionOutcome outcome;
    PidSet seen;
    for (auto pid : pids) {
        // insert reports false for a pid already seen, so {1, 1} puts pid 1 in `refused` once.
        if (!seen.insert(pid).second) continue;
        if (!isSignallable(pid) || protectedPids.contains(pid)) {
            outcome.refused.push_back(pid);
            continue;
        }
        const int error =
            signals.send(pid, listed, force ? ProcessSignal::kill : ProcessSignal::terminate);
        if (error == 0) {
            outcome.signalled.push_back(pid);
        } else if (error == ESRCH) {
            outcome.gone.push_back(pid);
        }
    }
    return outcome;
}

EndOutcome endEach(SignalSender& signals, const std::vector<Pid>& pids, std::string_view label,
                   bool force, const PidSet& protectedPids, const StartTimes& listed,
                   const PlatformWords& words) {
    EndOutcome outcome;
    PidSet seen;
    for (auto pid : pids) {
        if (!seen.insert(pid).second) continue;
        auto error = ProcessTree::end(signals, pid, force, protectedPids, listed);
        if (!error) {
            outcome.ended.push_back(pid);
        } else if (*error == ESRCH) {
            // Ended already, or the pid now names someone else's process: nothing to do, and
            // nothing the user has to be told was refused.
            outcome.gone.push_back(pid);
        } else {
            outcome.denied.push_back(pid);
            // Overwritten at each denial, so the last one's text remains; a pid that is gone
            // leaves it untouched.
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
    // Error numbers are errno values, which generic_category describes.
    return std::error_code(error, std::generic_category()).message();
}

}  // namespace tarnwick::ProcessEnder
