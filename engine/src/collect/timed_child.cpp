#include "collect/timed_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/child_spawn.h"

namespace tarnwick {

namespace {

// What the reading thread shares with the caller. Held by both, so a reading thread that is left
// behind after a time-out still owns its pipe and buffer.
struct Drain {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::string output;
    int fd = -1;

    ~Drain() {
        if (fd >= 0) ::close(fd);
    }
};

void drain(const std::shared_ptr<Drain>& d) {
    std::string bytes;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(d->fd, buf, sizeof buf);
        if (n > 0) {
            bytes.append(buf, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    std::lock_guard lock(d->mutex);
    d->output = std::move(bytes);
    d->done = true;
    d->finished.notify_all();
}

// A killed child is still reaped at once, so that it never lingers as a zombie.
void kill_and_reap(pid_t pid) {
    end_child_group(pid);
    reap_child(pid);
}

}  // namespace

ChildOutcome run_timed_child(const std::vector<std::string>& argv, const ChildLimits& limits) {
    using Clock = std::chrono::steady_clock;
    ChildOutcome outcome;
    int fds[2];
    if (!open_cloexec_pipe(fds)) return outcome;
    auto shared = std::make_shared<Drain>();
    shared->fd = fds[0];
    auto pid = spawn_through_path(argv, fds[1]);
    ::close(fds[1]);
    if (!pid) return outcome;

    const auto started = Clock::now();
    std::thread reader;
    try {
        reader = std::thread(drain, shared);
    } catch (const std::system_error&) {
        kill_and_reap(pid.value());
        return outcome;
    }

    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid.value(), &status, WNOHANG);
        if (r == pid.value()) break;
        if (r < 0 && errno != EINTR) {
            // Not our child any more: nothing to wait for or to kill.
            reader.detach();
            return outcome;
        }
        if (Clock::now() - started >= limits.deadline) {
            kill_and_reap(pid.value());
            reader.detach();
            outcome.end = ChildOutcome::End::TimedOut;
            return outcome;
        }
        std::this_thread::sleep_for(limits.poll);
    }

    // The child has ended, but something it started may still hold the pipe open: the output
    // counts only if it closes before the deadline.
    {
        std::unique_lock lock(shared->mutex);
        if (!shared->finished.wait_until(lock, started + limits.deadline,
                                         [&] { return shared->done; })) {
            lock.unlock();
            reader.detach();
            outcome.end = ChildOutcome::End::TimedOut;
            return outcome;
        }
        outcome.output = std::move(shared->output);
    }
    reader.join();
    if (WIFEXITED(status)) {
        outcome.end = ChildOutcome::End::Exited;
        outcome.exit_status = WEXITSTATUS(status);
    } else {
        outcome.end = ChildOutcome::End::Signalled;
    }
    return outcome;
}

}  // namespace tarnwick
