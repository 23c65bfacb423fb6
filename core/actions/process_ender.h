#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform_words.h"
#include "platform/pid.h"
#include "platform/signal_sender.h"

namespace tarnwick {

// The signalling steps of the store's two direct ending operations, so that the rules that
// keep the system safe live in one tested place.
namespace ProcessEnder {

struct ActionOutcome {
    std::vector<Pid> signalled;  // in request order
    std::vector<Pid> gone;       // already ended or replaced by another process: not signalled
    std::vector<Pid> refused;    // protected, or below 2: never signalled (each once, in order)
    friend bool operator==(const ActionOutcome&, const ActionOutcome&) = default;
};

// An engine action's pids: SIGTERM (SIGKILL with `force`) to each pid in order, skipping pids
// below 2, `protectedPids` and repeats, and signalling each only while it is the process
// `listed` recorded.
ActionOutcome signalAction(SignalSender& signals, const std::vector<Pid>& pids, bool force,
                           const PidSet& protectedPids, const StartTimes& listed);

struct EndOutcome {
    std::vector<Pid> ended;              // in request order
    std::vector<Pid> denied;             // in request order
    std::vector<Pid> gone;               // already ended or replaced: not signalled
    std::optional<std::string> failure;  // the refusal text of the last failure
    friend bool operator==(const EndOutcome&, const EndOutcome&) = default;
};

// Processes picked one by one: each goes through ProcessTree::end with the protected set and
// the start times `listed` recorded. Repeated pids are ended once. `label` names what is ended
// in the refusal text.
EndOutcome endEach(SignalSender& signals, const std::vector<Pid>& pids, std::string_view label,
                   bool force, const PidSet& protectedPids, const StartTimes& listed,
                   const PlatformWords& words = platformWords());

// The text for a failed ending: for EPERM (protected, below 2, or refused by the system)
// "macOS did not let Pellmark end <label>. It belongs to another user or to the system." (with
// the platform's name); otherwise the system's text for the error number.
std::string refusalText(int error, std::string_view label,
                        const PlatformWords& words = platformWords());

}  // namespace ProcessEnder
}  // namespace tarnwick
