/*
 * Waits for tasks to stall on memory, by sleeping in poll() on a kernel trigger or by comparing
 * successive readings of the stall total. The constructor settles which: it tries each candidate
 * rule as a trigger and otherwise takes a first reading as the baseline for polling. A wait in
 * trigger mode can fall back to polling for good when the trigger stops answering. Both kinds of
 * wait also poll the read end of one pipe, which is how stop() reaches a waiting thread.
 */
#include "pellmark/pressure_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <charconv>
#include <cstring>

#include "pellmark/proc_files.h"
#include "pellmark/text_lines.h"

namespace tarnwick::procfs {

namespace {

constexpr std::uint32_t kUnprivilegedWindowStep = 2'000'000;

// Wide enough for the product of a 64-bit time and a 32-bit one.
__extension__ typedef unsigned __int128 Wide;

// poll() takes a negative time-out as "wait for ever", so a negative one becomes 0 here. The cap
// of one day, 86,400,000 ms, keeps the count within an int.
int pollTimeout(std::chrono::milliseconds timeout) {
    constexpr std::chrono::milliseconds kLongest{24 * 60 * 60 * 1000};
    if (timeout < std::chrono::milliseconds::zero()) return 0;
    return static_cast<int>(std::min(timeout, kLongest).count());
}

// False as well when fstatfs fails and on systems other than Linux, so openTrigger() writes
// nothing there.
bool onProcfs(int fd) {
#ifdef __linux__
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
#else
    (void)fd;
    return false;
#endif
}

}  // namespace

std::string triggerText(const PressureRule& rule) {
    std::string text = "some " + std::to_string(rule.stallMicroseconds) + " " +
                       std::to_string(rule.windowMicroseconds);
    text.push_back('\0');
    return text;
}

std::vector<PressureRule> triggerCandidates(const PressureRule& rule) {
    std::vector<PressureRule> rules{rule};
    if (rule.windowMicroseconds % kUnprivilegedWindowStep != 0) {
        // Rounds the window up to the next multiple and scales the stall with it: 150,000 in
        // 1,000,000 becomes 300,000 in 2,000,000, still 15%.
        const std::uint64_t window =
            (rule.windowMicroseconds / kUnprivilegedWindowStep + 1) * kUnprivilegedWindowStep;
        const std::uint64_t stall = std::uint64_t{rule.stallMicroseconds} * window /
                                    std::max<std::uint32_t>(rule.windowMicroseconds, 1);
        rules.push_back({static_cast<std::uint32_t>(stall), static_cast<std::uint32_t>(window)});
    }
    return rules;
}

std::optional<std::uint64_t> someStallTotalMicroseconds(std::string_view text) {
    for (Lines lines(text); const auto line = lines.next();) {
        if (!line->starts_with("some ")) continue;
        const std::size_t at = line->find(" total=");
        if (at == std::string_view::npos) return std::nullopt;
        // Skips the seven characters of " total="; a line ending in " total=12345" gives 12345.
        const std::string_view digits = line->substr(at + 7);
        std::uint64_t total = 0;
        const auto [rest, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), total);
        if (error != std::errc{} || rest == digits.data()) return std::nullopt;
        return total;
    }
    return std::nullopt;
}

// With the default rule, 310,000 stalled in 2,000,000 elapsed compares 3.1e11 with 3.0e11 and is
// reached; 290,000 is not. No elapsed time never counts as reached.
bool stallReached(const PressureRule& rule, std::uint64_t stalledMicroseconds,
                  std::uint64_t elapsedMicroseconds) {
    if (elapsedMicroseconds == 0 || rule.windowMicroseconds == 0) return false;
    // stalled / elapsed >= stall / window, without division.
    const Wide left = static_cast<Wide>(stalledMicroseconds) * rule.windowMicroseconds;
    const Wide right = static_cast<Wide>(rule.stallMicroseconds) * elapsedMicroseconds;
    return left >= right;
}

PressureWatch::PressureWatch() : PressureWatch(Options{}) {}

PressureWatch::PressureWatch(Options options) : options_(std::move(options)) {
    rule_ = options_.rule;
    int ends[2];
    if (::pipe(ends) == 0) {
        // Neither end leaks into a program started by exec. The write end does not block, so
        // stop() returns even when repeated calls have filled the pipe.
        for (const int end : ends) ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
        wake_ = ends[0];
        wakeWrite_ = ends[1];
    }
    if (options_.useTrigger && openTrigger()) {
        mode_ = Mode::trigger;
        return;
    }
    if (!options_.useTrigger) whyNoTrigger_ = "no trigger asked for on " + options_.path;
    FileBuffer buffer;
    if (buffer.read(options_.path)) {
        // The baseline: the first checkNow() judges the stall since construction, not since boot.
        lastTotal_ = someStallTotalMicroseconds(buffer.text());
        lastRead_ = std::chrono::steady_clock::now();
    }
    mode_ = lastTotal_ ? Mode::polling : Mode::unavailable;
    if (mode_ == Mode::unavailable)
        whyNoTrigger_ = options_.path + " cannot be read as a pressure file";
}

PressureWatch::~PressureWatch() {
    for (const int fd : {fd_, wake_, wakeWrite_}) {
        if (fd >= 0) ::close(fd);
    }
}

bool PressureWatch::openTrigger() {
    for (const PressureRule& candidate : triggerCandidates(options_.rule)) {
        // Each candidate gets its own descriptor, since the kernel takes one trigger per open
        // file.
        const int fd = ::open(options_.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            whyNoTrigger_ = options_.path + ": " + std::strerror(errno);
            return false;
        }
        if (!onProcfs(fd)) {
            // A trigger is a write: only the kernel's own pressure files take one.
            whyNoTrigger_ = options_.path + " is not a kernel pressure file";
            ::close(fd);
            return false;
        }
        const std::string text = triggerText(candidate);
        if (::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
            // The descriptor stays open for the life of the trigger; closing it removes the
            // trigger.
            fd_ = fd;
            rule_ = candidate;
            whyNoTrigger_.clear();
            return true;
        }
        whyNoTrigger_ = "the kernel refused the trigger \"" + text.substr(0, text.size() - 1) +
                        "\": " + std::strerror(errno);
        ::close(fd);
        // Only a refused window is worth another try; anything else refuses every rule.
        if (errno != EINVAL) return false;
    }
    return false;
}

bool PressureWatch::wait(std::chrono::milliseconds timeout) {
    switch (mode_) {
        case Mode::trigger:
            return waitForTrigger(timeout);
        case Mode::polling:
            return waitByPolling(timeout);
        case Mode::unavailable:
            pause(timeout);
            return false;
    }
    return false;
}

void PressureWatch::stop() {
    // The byte is never read back, so the pipe stays readable and later waits end at once too.
    if (wakeWrite_ >= 0) (void)!::write(wakeWrite_, "x", 1);
}

bool PressureWatch::waitForTrigger(std::chrono::milliseconds timeout) {
    pollfd fds[2] = {{fd_, POLLPRI, 0}, {wake_, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, wake_ >= 0 ? 2 : 1, pollTimeout(timeout));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        // Looked at first, so a stop wins over a trigger that fired at the same moment. Without a
        // pipe, poll() gets one entry and this revents keeps its initial 0.
        if (fds[1].revents & POLLIN) return false;
        if ((fds[0].revents & POLLERR) || !(fds[0].revents & POLLPRI)) {
            // No trigger answers on this file (any more): watch the stall total from now on.
            ::close(fd_);
            fd_ = -1;
            whyNoTrigger_ = "the kernel dropped the trigger";
            // No total was read in trigger mode, so the first checkNow() after this only sets the
            // baseline and returns false.
            mode_ = Mode::polling;
            return waitByPolling(timeout);
        }
        return true;
    }
}

bool PressureWatch::waitByPolling(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // The last step is cut to the time left, so one more reading falls at the deadline.
        const auto step =
            std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
                     options_.pollInterval);
        if (!pause(step)) return false;
        if (checkNow()) return true;
    }
}

bool PressureWatch::checkNow() {
    if (mode_ != Mode::polling) return false;
    FileBuffer buffer;
    if (!buffer.read(options_.path)) return false;
    const auto total = someStallTotalMicroseconds(buffer.text());
    if (!total) return false;
    const auto readAt = std::chrono::steady_clock::now();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(readAt - lastRead_).count();
    // A total below the last one counts as no rise; subtracting it unsigned would wrap to a huge
    // stall.
    const bool rose = lastTotal_ && *total >= *lastTotal_ &&
                      stallReached(rule_, *total - *lastTotal_,
                                   static_cast<std::uint64_t>(std::max<long long>(elapsed, 0)));
    // The baseline moves on whether or not the rule was reached, so each call judges only the
    // interval since the previous good reading.
    lastTotal_ = total;
    lastRead_ = readAt;
    return rose;
}

bool PressureWatch::pause(std::chrono::milliseconds timeout) {
    if (wake_ < 0) return true;
    pollfd wake{wake_, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&wake, 1, pollTimeout(timeout));
        if (ready < 0 && errno == EINTR) continue;
        // Only a time-out, 0, means the full pause passed; a readable pipe or a failed poll() ends
        // the wait.
        return ready == 0;
    }
}

}  // namespace tarnwick::procfs
