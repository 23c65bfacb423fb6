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

class SteadyClock : public DaemonClock {
public:
    DaemonState::TimePoint now() override { return std::chrono::steady_clock::now(); }
    void sleep_secs(std::uint64_t secs) override {
        // Far beyond any useful interval, and small enough not to overflow the clock's units.
        constexpr std::uint64_t kLongestSecs = std::uint64_t{1} << 32;
        if (secs == 0) return;
        std::this_thread::sleep_for(
            std::chrono::seconds(static_cast<std::int64_t>(std::min(secs, kLongestSecs))));
    }
};

// One write per line, so that lines never interleave; a closed standard error is not the
// daemon's concern.
void write_stderr_line(const std::string& line) { (void)write_all(STDERR_FILENO, line); }

}  // namespace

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
    SteadyClock clock;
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
        clock.sleep_secs(options.interval_secs);
    }
}

}  // namespace tarnwick
