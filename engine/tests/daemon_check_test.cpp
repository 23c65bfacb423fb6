#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "output/daemon.h"

namespace tarnwick {
namespace {

class ManualClock : public DaemonClock {
public:
    DaemonState::TimePoint now() override { return now_; }
    bool sleep_secs(std::uint64_t secs) override {
        now_ += std::chrono::seconds(secs);
        return false;
    }

private:
    DaemonState::TimePoint now_{std::chrono::hours(1)};
};

class RecordingNotifier : public Notifier {
public:
    Result<bool> answer = true;
    std::vector<Notification> shown;
    Result<bool> notify(const Notification& n) override {
        shown.push_back(n);
        return answer;
    }
};

// Serves scripted checks: each one a failed snapshot or an advice to judge it as.
struct Script {
    std::deque<Result<Advice>> checks;
    std::vector<std::string> lines;
    ManualClock clock;
    RecordingNotifier notifier;
    DaemonState state;
    std::function<std::optional<Notification>(const Snapshot&)> ended;

    // Runs every scripted check, pausing `interval_secs` after each, as the loop does.
    std::optional<Error> run(const DaemonSettings& settings, std::uint64_t interval_secs) {
        Advice current;
        DaemonContext context{
            [&]() -> Result<Snapshot> {
                Result<Advice> next = checks.front();
                checks.pop_front();
                if (!next) return next.error();
                current = next.value();
                return Snapshot{};
            },
            [&](const Snapshot&) { return current; },
            notifier,
            clock,
            [&](const std::string& line) { lines.push_back(line); },
            ended,
        };
        while (!checks.empty()) {
            if (auto fatal = daemon_check(state, settings, context)) return fatal;
            clock.sleep_secs(interval_secs);
        }
        return std::nullopt;
    }
};

Advice judged(Level level, std::string headline, std::string first_action = {}) {
    Advice a;
    a.level = level;
    a.headline = std::move(headline);
    if (!first_action.empty())
        a.actions.push_back(AdviceAction{first_action, {}, {}, 0, ActionKind::Quit, false});
    return a;
}

TEST(DaemonCheck, LogsEveryCheckNotifiesWhenCalledForAndSkipsFailedSnapshots) {
    Script s;
    s.checks = {
        judged(Level::Warn, "Swap is at 80%", "Quit Slack"),
        Error{"could not read /proc/meminfo", {"permission denied"}},
        judged(Level::Warn, "Swap is at 81%"),
        judged(Level::Ok, "Memory is fine"),
        judged(Level::Critical, "Swap is full", "Quit \"Chrome\""),
    };
    ASSERT_FALSE(s.run(DaemonSettings{false, 900}, 60));
    EXPECT_EQ(s.lines, (std::vector<std::string>{
                           "[tarnwick] Warn: Swap is at 80%\n",
                           "[tarnwick] snapshot failed: could not read /proc/meminfo\n",
                           "[tarnwick] Warn: Swap is at 81%\n",
                           "[tarnwick] Ok: Memory is fine\n",
                           "[tarnwick] Critical: Swap is full\n",
                       }));
    ASSERT_EQ(s.notifier.shown.size(), 2u);
    EXPECT_EQ(s.notifier.shown[0].body, "Swap is at 80% · Quit Slack");
    EXPECT_EQ(s.notifier.shown[0].level, Level::Warn);
    EXPECT_EQ(s.notifier.shown[1].body, "Swap is full · Quit 'Chrome'");
    EXPECT_EQ(s.notifier.shown[1].title, "\xF0\x9F\x9A\xA8 Memory Critical");
    EXPECT_EQ(s.state.last_level, Level::Critical);
}

TEST(DaemonCheck, FailedSnapshotKeepsTheState) {
    Script s;
    s.checks = {judged(Level::Critical, "a"), Error{"gone", {}}, Error{"gone", {}}};
    ASSERT_FALSE(s.run(DaemonSettings{false, 900}, 0));
    const DaemonState after_first = s.state;
    EXPECT_EQ(after_first.last_level, Level::Critical);
    ASSERT_TRUE(after_first.last_notified.has_value());
    // The failures neither cleared the level nor the timer: an unchanged level stays quiet.
    s.checks = {judged(Level::Critical, "b")};
    ASSERT_FALSE(s.run(DaemonSettings{false, 900}, 0));
    EXPECT_EQ(s.notifier.shown.size(), 1u);
}

TEST(DaemonCheck, NotifierThatCannotStartIsIgnored) {
    Script s;
    s.notifier.answer = false;
    s.checks = {judged(Level::Warn, "a"), judged(Level::Warn, "b")};
    ASSERT_FALSE(s.run(DaemonSettings{false, 900}, 30));
    // The first counts as given, so the second waits for the renotify interval.
    EXPECT_EQ(s.notifier.shown.size(), 1u);
    EXPECT_EQ(s.lines.size(), 2u);
}

TEST(DaemonCheck, NotifierWithoutWaitingThreadEndsTheDaemon) {
    Script s;
    s.notifier.answer = Error{"could not create the thread that waits for notify-send",
                              {"Resource temporarily unavailable"}};
    s.checks = {judged(Level::Ok, "fine"), judged(Level::Critical, "bad"),
                judged(Level::Critical, "never")};
    const auto fatal = s.run(DaemonSettings{false, 900}, 0);
    ASSERT_TRUE(fatal.has_value());
    EXPECT_EQ(
        fatal->chain(),
        "could not create the thread that waits for notify-send: Resource temporarily unavailable");
    EXPECT_EQ(s.checks.size(), 1u);
}

TEST(DaemonCheck, WhatTheSystemEndedIsToldOnceInTheSameCheck) {
    Script s;
    int calls = 0;
    s.ended = [&](const Snapshot&) -> std::optional<Notification> {
        if (++calls != 2) return std::nullopt;
        return Notification{Level::Critical, "Linux ended cc1plus", "It held 1.2 GB."};
    };
    s.checks = {judged(Level::Ok, "fine"), judged(Level::Ok, "fine"), judged(Level::Ok, "fine")};
    ASSERT_FALSE(s.run(DaemonSettings{true, 900}, 0));
    ASSERT_EQ(s.notifier.shown.size(), 1u) << "shown even with --critical-only at Ok";
    EXPECT_EQ(s.notifier.shown[0].title, "Linux ended cc1plus");
    EXPECT_EQ(s.lines[1], "[tarnwick] Ok: fine\n");
    EXPECT_EQ(s.lines[2], "[tarnwick] Linux ended cc1plus: It held 1.2 GB.\n");
}

}  // namespace
}  // namespace tarnwick
