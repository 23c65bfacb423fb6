/*
 * Drives AutopilotRunner with hand-made snapshots, fixed times and recording callbacks, and checks
 * when it asks, closes or stays silent. run() takes a snapshot, a time and the effects;
 * effects.close reports through done which processes were signalled, and effects.deliver receives
 * the notification. What was done is remembered per set of process ids, next to the pause and the
 * snoozes, so within one test the later runs depend on the earlier ones.
 */
#include "app/autopilot_runner.h"

#include <gtest/gtest.h>

#include "core/dashboard/action_wording.h"

#include "app/notifications/notification_center.h"
#include "app/settings/settings_keys.h"
#include "core/snapshot/snapshot_decoder.h"
#include "support/fake_clock.h"
#include "support/snapshot_documents.h"
#include "support/temp_settings.h"

namespace tarnwick {
namespace {

struct Delivered {
    QString title;
    QString body;
    std::optional<OfferedAction> action;
    QList<NotificationButton> buttons;
    QVariantMap extra;
};

// Holds one runner with its settings and records the calls it makes. The runner exists before a
// test body sets the mode, so it has to read the mode when it runs.
class AutopilotTest : public ::testing::Test {
protected:
    AutopilotTest() {
        // Closes at once, as the action runner does a moment later on the main thread.
        effects.close = [this](const OfferedAction& offer,
                               std::function<void(const std::vector<Pid>&)> done) {
            closed.push_back(offer.action.label);
            closedStarts.push_back(offer.starts);
            // With closeSignals false the close is attempted but done gets an empty list, as if no
            // process had been reached.
            done(closeSignals ? offer.action.pids : std::vector<Pid>{});
        };
        effects.deliver =
            [this](const QString& t, const QString& b, const std::optional<OfferedAction>& a,
                   const std::optional<QList<NotificationButton>>& buttons, const QVariantMap& e) {
                delivered.push_back({t, b, a, buttons.value_or(QList<NotificationButton>{}), e});
            };
    }

    // The first offer, passed with true as its last argument, is the only one these tests expect
    // to be asked about or closed. The starts also list 77 of the second offer, so an offer must
    // pick out just its own processes.
    EngineSnapshot leftover(const std::string& level = "Warn") {
        return decode(
            test::Document()
                .level(level, "Tight")
                .action("Close one-off browser profile Scratch", {900, 812}, 1536, "quit", true)
                .action("Quit Slack", {77}, 900, "quit", false)
                .starts({{900, 9000}, {812, 8120}, {77, 770}}));
    }

    // Members are built in this order and destroyed in reverse: settings needs temp, and runner
    // needs both.
    test::TempSettings temp;
    AppSettings settings{temp.defaults()};
    AutopilotRunner runner{temp.defaults(), settings};
    AutopilotRunner::Effects effects;
    std::vector<std::string> closed;
    std::vector<StartTimes> closedStarts;
    std::vector<Delivered> delivered;
    bool closeSignals = true;
    WallTime now{std::chrono::seconds(1'800'000'000)};
};

TEST_F(AutopilotTest, AskFirstAsksOnceThenWaitsFiveMinutes) {
    settings.setAutopilotMode(AutopilotMode::askFirst);
    runner.run(leftover(), now, effects);
    ASSERT_EQ(delivered.size(), 1u);
    const auto& ask = delivered[0];
    EXPECT_EQ(ask.title, QString::fromStdString(closeConfirmTitle(leftover().advice.actions[0])))
        << "worded as the dashboard's close confirmation";
    EXPECT_FALSE(ask.title.startsWith(QStringLiteral("Close Close"))) << ask.title.toStdString();
    EXPECT_EQ(ask.body, QStringLiteral("Frees about 1.5 GB. Nothing closes unless you tap Close."));
    ASSERT_TRUE(ask.action);
    EXPECT_EQ(ask.action->action.pids, (std::vector<Pid>{900, 812}));
    EXPECT_EQ(ask.action->starts, (StartTimes{{900, 9000}, {812, 8120}}))
        << "the question carries the processes as the snapshot listed them";
    EXPECT_EQ(ask.buttons, (QList<NotificationButton>{
                               {QStringLiteral("AUTOPILOT_CLOSE"), QStringLiteral("Close")},
                               {QStringLiteral("AUTOPILOT_NOT_NOW"), QStringLiteral("Not now")}}));
    // The key is the set of ids in ascending order, whatever order the offer lists them in: {900,
    // 812} gives 812,900.
    EXPECT_EQ(ask.extra.value(QStringLiteral("autopilotKey")).toString(),
              QStringLiteral("812,900"));
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(runner.lastByPidSet().at("812,900"), now);
    EXPECT_EQ(temp.defaults().dateMap(keys::autopilotLastByPidSet).at("812,900"), now);

    // The limit is inclusive: 299 s after the question is still silent, 300 s asks again.
    runner.run(leftover(), now + std::chrono::seconds(299), effects);
    EXPECT_EQ(delivered.size(), 1u);
    runner.run(leftover(), now + std::chrono::seconds(300), effects);
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(AutopilotTest, AutomaticClosesAndReportsOnlyWhatEnded) {
    settings.setAutopilotMode(AutopilotMode::automatic);
    runner.run(leftover(), now, effects);
    EXPECT_EQ(closed, std::vector<std::string>{"Close one-off browser profile Scratch"});
    EXPECT_EQ(closedStarts.front(), (StartTimes{{900, 9000}, {812, 8120}}));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].title,
              QStringLiteral("Autopilot closed Close one-off browser profile Scratch"));
    EXPECT_EQ(delivered[0].body, QStringLiteral("Freed about 1.5 GB."));
    EXPECT_FALSE(delivered[0].action);
    EXPECT_TRUE(delivered[0].buttons.isEmpty());

    // Nothing signalled: nothing recorded, so the next refresh may try again.
    closeSignals = false;
    // closed counts attempts, so it grows to 2, but with nothing signalled there is no report and
    // the recorded time stays at that of the first run.
    runner.run(leftover(), now + std::chrono::seconds(300), effects);
    EXPECT_EQ(closed.size(), 2u);
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_EQ(runner.lastByPidSet().at("812,900"), now);
}

TEST_F(AutopilotTest, WithNotificationsOffAskStaysSilentAndAutomaticStillCloses) {
    settings.setNotificationsEnabled(false);
    settings.setAutopilotMode(AutopilotMode::askFirst);
    runner.run(leftover(), now, effects);
    EXPECT_TRUE(delivered.empty());
    // An unsent question leaves no record; otherwise the automatic run below, at the same time,
    // could be held back by the wait.
    EXPECT_TRUE(runner.lastByPidSet().empty());

    settings.setAutopilotMode(AutopilotMode::automatic);
    runner.run(leftover(), now, effects);
    EXPECT_EQ(closed.size(), 1u);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(runner.lastByPidSet().count("812,900"), 1u);
}

TEST_F(AutopilotTest, NothingHappensWhenOkOffPausedOrSnoozed) {
    settings.setAutopilotMode(AutopilotMode::automatic);
    runner.run(leftover("Ok"), now, effects);
    EXPECT_TRUE(closed.empty());

    runner.setPause(now + std::chrono::seconds(1));
    runner.run(leftover(), now, effects);
    EXPECT_TRUE(closed.empty());
    // A pause that has already ended does not block, which leaves the snooze as the cause of the
    // next silent run.
    runner.setPause(now - std::chrono::seconds(1));
    runner.snooze("812,900", now + std::chrono::seconds(1));
    runner.run(leftover(), now, effects);
    EXPECT_TRUE(closed.empty());
    runner.run(leftover(), now + std::chrono::seconds(1), effects);
    EXPECT_EQ(closed.size(), 1u) << "a snooze date equal to now does not block";

    settings.setAutopilotMode(AutopilotMode::off);
    // An hour later neither the snooze nor the last close can hold anything back, so only the off
    // mode explains that nothing closes, even at Critical.
    runner.run(leftover("Critical"), now + std::chrono::hours(1), effects);
    EXPECT_EQ(closed.size(), 1u);
}

TEST_F(AutopilotTest, TheBookkeepingSurvivesARestart) {
    runner.setPause(now + std::chrono::hours(1));
    runner.snooze("1,2", now + std::chrono::hours(1));
    temp.nextRun();
    // A second settings object and runner are built after nextRun(), so the dates below come from
    // storage and not from the fixture's runner.
    AppSettings again(temp.defaults());
    AutopilotRunner reread(temp.defaults(), again);
    EXPECT_EQ(reread.pausedUntil(), now + std::chrono::hours(1));
    EXPECT_EQ(reread.snoozedUntilByPidSet().at("1,2"), now + std::chrono::hours(1));
    // Clearing the pause removes the key instead of storing an empty value.
    reread.setPause(std::nullopt);
    EXPECT_FALSE(temp.defaults().contains(keys::autopilotPausedUntil));
}

TEST_F(AutopilotTest, StoredBookkeepingOfTheWrongShapeReadsAsEmpty) {
    // Text stands where dates belong and an array where a map belongs; each of the three must read
    // as empty or unset.
    temp.replaceFile(
        R"({"autopilotLastByPidSet": {"1,2": "yesterday"}, "autopilotPausedUntil": "tomorrow",
                         "autopilotSnoozedUntilByPidSet": [1]})");
    AppSettings again(temp.defaults());
    AutopilotRunner reread(temp.defaults(), again);
    EXPECT_TRUE(reread.lastByPidSet().empty());
    EXPECT_TRUE(reread.snoozedUntilByPidSet().empty());
    EXPECT_FALSE(reread.pausedUntil());
}

}  // namespace
}  // namespace tarnwick
