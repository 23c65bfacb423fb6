#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tarnwick {

// How long a child may take and how often the caller looks at it.
struct ChildLimits {
    std::chrono::milliseconds poll{40};
    std::chrono::milliseconds deadline{12000};
};

// How a timed child ended.
struct ChildOutcome {
    enum class End {
        NotStarted,  // could not be started, or its output could not be captured
        TimedOut,    // killed at the deadline (or its output did not close by then)
        Exited,      // exited on its own; see exit_status and output
        Signalled,   // ended by a signal it did not catch
    };
    End end = End::NotStarted;
    int exit_status = -1;  // with Exited
    std::string output;    // standard output, as bytes, with Exited and Signalled
};

// Runs `argv[0]` through PATH with an empty standard input, reads its standard output on a
// separate thread, discards standard error, and checks every `limits.poll` whether it has ended.
// A child still running at `limits.deadline` is killed (SIGKILL) and reaped, and its reading
// thread is left to finish on its own. Nothing is left running or unreaped otherwise.
ChildOutcome run_timed_child(const std::vector<std::string>& argv, const ChildLimits& limits);

}  // namespace tarnwick
