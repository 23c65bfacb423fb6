#include "output/daemon.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "advise/analyze.h"
#include "advise/level.h"
#include "output/daemon_notification.h"
#include "output/daemon_oom.h"
#include "output/stream_write.h"

namespace tarnwick {

namespace {

// Sleeps on the kernel's memory pressure: a stall wakes it before the interval is over.
class PressureClock : public DaemonClock {
public:
    explicit PressureClock(procfs::PressureWatch& watch) : watch_(watch) {}
    DaemonState::TimePoint now() override { return std::chrono::steady_clock::now(); }
    bool sleep_secs(std::uint64_t secs) override {
        // Far beyond any useful interval, and small enough not to overflow the clock's units.
        constexpr std::uint64_t kLongestSecs = std::uint64_t{1} << 32;
        if (secs == 0) return false;
        const auto until = now() + std::chrono::seconds(std::min(secs, kLongestSecs));
        // A wait ends early only on pressure; a long interval is waited out in day-long steps.
        for (auto left = until - now(); left > left.zero(); left = until - now()) {
            if (watch_.wait(std::chrono::duration_cast<std::chrono::milliseconds>(left))) {
                return true;
            }
        }
        return false;
    }

private:
    procfs::PressureWatch& watch_;
};

procfs::PressureWatch::Options pressure_options(const EngineEnv& env) {
    procfs::PressureWatch::Options options;
    // Only the kernel's own file is written to (a trigger is a write): any other is only read.
    if (!env.pressure_file.empty()) {
        options.path = env.pressure_file;
        options.useTrigger = false;
    }
    return options;
}

// One write per line, so that lines never interleave; a closed standard error is not the
// daemon's concern.
void write_stderr_line(const std::string& line) { (void)write_all(STDERR_FILENO, line); }

}  // namespace

std::string pressure_watch_line(const procfs::PressureWatch& watch) {
    using Mode = procfs::PressureWatch::Mode;
    const auto ms = [](std::uint32_t us) { return std::to_string(us / 1000); };
    switch (watch.mode()) {
        case Mode::trigger:
            return "[tarnwick] memory pressure: the kernel wakes the watchdog on a stall of " +
                   ms(watch.rule().stallMicroseconds) + " ms within " +
                   ms(watch.rule().windowMicroseconds) + " ms\n";
        case Mode::polling:
            return "[tarnwick] memory pressure: read every 2 s (" + watch.whyNoTrigger() + ")\n";
        case Mode::unavailable:
            break;
    }
    return "[tarnwick] memory pressure: not watched (" + watch.whyNoTrigger() + ")\n";
}

std::optional<Error> daemon_check(DaemonState& state, const DaemonSettings& settings,
                                  DaemonContext& context) {
    Result<Snapshot> snapshot = context.take();
    if (!snapshot) {
        context.log("[tarnwick] snapshot failed: " + snapshot.error().message + "\n");
        return std::nullopt;
    }
    const Advice advice = context.judge(snapshot.value());
    const DaemonStep step = daemon_step(state, settings, advice.level, context.clock.now());
    if (step.notify) {
        // A notifier that cannot start is ignored; the notification still counts as given.
        Result<bool> started = context.notifier.notify(notification_for(advice));
        if (!started) return started.error();
    }
    context.log(std::string("[tarnwick] ") + level_name(advice.level) + ": " + advice.headline +
                "\n");
    // Told at once, whatever the level's own notifications are doing: one per check at most.
    if (context.ended) {
        if (const auto ended = context.ended(snapshot.value())) {
            context.log("[tarnwick] " + ended->title + ": " + ended->body + "\n");
            Result<bool> started = context.notifier.notify(*ended);
            if (!started) return started.error();
        }
    }
    state = step.next;
    return std::nullopt;
}

Error run_daemon(const DaemonOptions& options, const SnapshotSource& take, const Thresholds& t,
                 const EngineEnv& env) {
    const std::unique_ptr<Notifier> notifier = make_notifier();
    procfs::PressureWatch watch(pressure_options(env));
    write_stderr_line(pressure_watch_line(watch));
    PressureClock clock(watch);
    DaemonOomWatch oom;
    DaemonContext context{take,
                          [&](const Snapshot& s) { return analyze(s, t, env); },
                          *notifier,
                          clock,
                          write_stderr_line,
                          [&oom](const Snapshot& s) { return oom.check(s); }};
    const DaemonSettings settings{options.critical_only,
                                  renotify_secs_from_mins(options.renotify_mins)};
    DaemonState state;
    for (;;) {
        if (auto fatal = daemon_check(state, settings, context)) return *fatal;
        if (clock.sleep_secs(options.interval_secs)) {
            write_stderr_line("[tarnwick] memory pressure rose: checking now\n");
        }
    }
}

}  // namespace tarnwick
