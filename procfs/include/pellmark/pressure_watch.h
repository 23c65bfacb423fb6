#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::procfs {

// The kernel's pressure-stall files (/proc/pressure/memory) say how long tasks waited on memory.
// A program may register a trigger on one ("some 150000 1000000": wake me when tasks stalled for
// 150 ms within any 1 s window) and sleep in poll() until it fires, which costs nothing while
// memory is calm. Since Linux 6.5 a program without CAP_SYS_RESOURCE may only use windows that
// are a multiple of 2 s; kernels without pressure-stall support (or without triggers, before
// 5.2) refuse the write, and then the averages are polled instead.

struct PressureRule {
    std::uint32_t stallMicroseconds = 150'000;
    std::uint32_t windowMicroseconds = 1'000'000;

    bool operator==(const PressureRule&) const = default;
};

// What is written to the pressure file to register `rule`, with the terminating NUL: the kernel
// overwrites the last byte written with one, so without it the window would lose its last digit.
std::string triggerText(const PressureRule& rule);

// The rules to try, in order: `rule` itself, then (when its window is not a multiple of 2 s) the
// same share of stall in the next window that is, which is what an unprivileged program may use.
std::vector<PressureRule> triggerCandidates(const PressureRule& rule);

// The cumulative stall time of the "some" line of a pressure file's text ("total=" in
// microseconds); nullopt when the text has no such line.
std::optional<std::uint64_t> someStallTotalMicroseconds(std::string_view text);

// Whether `stalledMicroseconds` of stall within `elapsedMicroseconds` is at least the share of
// stall that `rule` asks for (what a trigger would have fired on, judged after the fact).
bool stallReached(const PressureRule& rule, std::uint64_t stalledMicroseconds,
                  std::uint64_t elapsedMicroseconds);

// Waits for memory pressure on one pressure file: through a kernel trigger where the kernel
// accepts one (only files of the proc file system are ever written to), else by reading the
// file's stall total every `pollInterval`. Any thread may call stop(); one thread waits.
class PressureWatch {
public:
    enum class Mode { trigger, polling, unavailable };

    struct Options {
        std::string path = "/proc/pressure/memory";
        PressureRule rule;
        // False: never register a trigger (tests of the polling path use a plain file).
        bool useTrigger = true;
        std::chrono::milliseconds pollInterval{2000};
    };

    PressureWatch();
    explicit PressureWatch(Options options);
    ~PressureWatch();
    PressureWatch(const PressureWatch&) = delete;
    PressureWatch& operator=(const PressureWatch&) = delete;

    Mode mode() const { return mode_; }
    // The rule in force (a trigger's, after the kernel's rule about windows was applied).
    const PressureRule& rule() const { return rule_; }
    // Why there is no trigger (empty with one): the kernel's answer, for the log.
    const std::string& whyNoTrigger() const { return whyNoTrigger_; }

    // Waits up to `timeout` for pressure: true when it rose, false at the time-out, once
    // stopped, or at once when the file cannot be read at all.
    bool wait(std::chrono::milliseconds timeout);
    // Makes the current wait and every later one return false at once.
    void stop();
    // Polling only, for a caller that keeps the time itself instead of waiting: reads the stall
    // total once and says whether the stall since the last reading reached the rule. False in
    // the other modes and when the file cannot be read.
    bool checkNow();

private:
    bool openTrigger();
    bool waitForTrigger(std::chrono::milliseconds timeout);
    bool waitByPolling(std::chrono::milliseconds timeout);
    // Sleeps up to `timeout` unless stopped; false once stopped.
    bool pause(std::chrono::milliseconds timeout);

    Options options_;
    Mode mode_ = Mode::unavailable;
    PressureRule rule_;
    std::string whyNoTrigger_;
    int fd_ = -1;         // the trigger's file
    int wake_ = -1;       // a pipe's read end: readable once stopped
    int wakeWrite_ = -1;  // its write end
    std::optional<std::uint64_t> lastTotal_;
    std::chrono::steady_clock::time_point lastRead_{};
};

}  // namespace tarnwick::procfs
