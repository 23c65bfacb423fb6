/*
 * Starts children without blocking the caller and caps how many are outstanding with an atomic
 * counter. launch takes a slot before it spawns, and each slot is given back once: by launch when
 * the start is refused or fails, otherwise by the child's waiting thread after wait_for_child
 * returns.
 */
#include "platform/detached_launcher.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/child_spawn.h"

namespace tarnwick {

namespace {

// Waits for `pid`, killing it once it has run for `kill_after`. Polls with a growing pause
// because a plain blocking wait could not give up on a hung child.
void wait_for_child(pid_t pid, std::chrono::milliseconds kill_after) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    std::chrono::milliseconds pause{2};
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // An error such as ECHILD means there is nothing left to wait for; EINTR falls through to
        // the deadline check and another poll.
        if (r == pid || (r < 0 && errno != EINTR)) return;
        if (Clock::now() - started >= kill_after) {
            end_child_group(pid);
            reap_child(pid);
            return;
        }
        std::this_thread::sleep_for(pause);
        // The pauses run 2, 4, 8, 16, 32, then 50 ms, so short children are noticed quickly and
        // long ones cost few wakeups.
        pause = std::min(pause * 2, std::chrono::milliseconds{50});
    }
}

}  // namespace

DetachedLauncher::DetachedLauncher(DetachedLimits limits)
    : limits_(limits), running_(std::make_shared<std::atomic<std::size_t>>(0)) {}

std::size_t DetachedLauncher::running() const { return running_->load(); }

Result<bool> DetachedLauncher::launch(const std::vector<std::string>& argv) {
    // fetch_add returns the count before this launch, so with a limit of 4 the fifth sees 4 and
    // backs out. Counting first keeps two concurrent launches from both taking the last slot.
    if (running_->fetch_add(1) >= limits_.max_running) {
        running_->fetch_sub(1);
        return false;
    }
    auto pid = spawn_through_path(argv);
    if (!pid) {
        running_->fetch_sub(1);
        return false;
    }
    try {
        std::thread([pid = pid.value(), kill_after = limits_.kill_after, running = running_] {
            wait_for_child(pid, kill_after);
            running->fetch_sub(1);
        }).detach();
    } catch (const std::system_error& e) {
        end_child_group(pid.value());
        reap_child(pid.value());
        running_->fetch_sub(1);
        return Error{"could not create the thread that waits for " + argv.front(), {e.what()}};
    }
    return true;
}

}  // namespace tarnwick
