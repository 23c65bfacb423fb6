// The application's notifications against a notification server on a private session bus.
#include <gtest/gtest.h>

#include "app/dashboard/dashboard_window.h"
#include "app/settings/settings_keys.h"
#include "core/dashboard/action_wording.h"
#include "support/app_harness.h"
#include "support/fake_notification_server.h"
#include "support/test_application.h"
#include "testing/helper_processes.h"

namespace tarnwick {
namespace {

using test::AppHarness;
using test::Document;

// Runs the whole application in a harness that posts to the session bus. Members are constructed
// in the order of their declaration, so the fake server exists before the application and outlives
// it.
class BusNotifications : public ::testing::Test {
protected:
    BusNotifications() : h(AppHarness::Notifications::sessionBus) {
        h.settings().defaults().setBool(keys::hasSeenWelcome, true);
    }

    // Starts the application on an Ok machine, then lets memory rise to Warn with one action
    // over `pids`, and waits for the notification.
    test::ReceivedNotification riseWith(const std::vector<Pid>& pids) {
        // Ok has to be seen first, so that the Warn served next counts as a rise. Each document
        // takes effect at a refresh: the one at the start, then the explicit one.
        h.serve(Document().level("Ok", "Fine"));
        EXPECT_TRUE(h.startAndWait());
        h.serve(
            Document().level("Warn", "Memory is getting tight").action("Quit helpers", pids, 1536));
        h.refreshAndWait();
        EXPECT_TRUE(test::waitUntil([&] { return server.received().size() == 1; }));
        // GoogleTest allows ASSERT macros only in functions that return void, so a missing
        // notification is recorded by the EXPECT above and an empty one is returned, instead of
        // calling back() on an empty list.
        return server.received().empty() ? test::ReceivedNotification{} : server.received().back();
    }

    test::FakeNotificationServer server;
    AppHarness h;
    testing::HelperProcesses helpers;
};

TEST_F(BusNotifications, ARiseToWarnPostsTheHeadlineTheActionAndAFreeButton) {
    const auto n = riseWith({4001, 4002});
    EXPECT_EQ(n.appName, QStringLiteral("Pellmark"));
    EXPECT_EQ(n.summary, QStringLiteral("Memory is getting tight"));
    // The same amount in two forms: the body keeps the megabytes, the button shows 1536 / 1024 =
    // 1.5 GB.
    EXPECT_EQ(n.body, QStringLiteral("Quit helpers, estimated to free ~1536 MB."));
    EXPECT_EQ(n.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open Pellmark"),
                                      QStringLiteral("FREE"), QStringLiteral("Free ~1.5 GB")}));
    EXPECT_TRUE(h.settings().defaults().dateValue(keys::lastTarnwickNotificationAt));

    // Staying at Warn does not post again.
    h.refreshAndWait();
    test::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(server.received().size(), 1u);
}

// The pids to end are decided when the button is pressed and not when the notification was posted:
// of the two pids offered at first, only the one still in the newer advice gets a signal.
TEST_F(BusNotifications, FreeEndsOnlyThePidsAFreshSnapshotStillOffers) {
    const Pid stillOffered = helpers.start({});
    const Pid noLongerOffered = helpers.start({});
    // Both helpers are allowed as targets, so the second one is spared by the newer advice and not
    // by the harness.
    h.signals().allow(stillOffered);
    h.signals().allow(noLongerOffered);
    const auto n = riseWith({stillOffered, noLongerOffered});

    // By the time the button is pressed the advice has changed.
    h.serve(Document()
                .level("Warn", "Memory is getting tight")
                .action("Quit one helper", {stillOffered}, 700));
    // One minute later the button still counts; the next test shows that it no longer does after
    // 601 seconds.
    h.clock().advance(std::chrono::seconds(60));
    server.invoke(n.id, QStringLiteral("FREE"));

    // The answer travels through the event loop, so the wait must keep it turning.
    EXPECT_TRUE(test::waitUntil([&] {
        const auto order = helpers.termOrder();
        return std::find(order.begin(), order.end(), stillOffered) != order.end();
    }));
    // The first signal ends the wait above. This pause gives a wrong second signal time to show
    // before the checks.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(testing::HelperProcesses::isRunning(noLongerOffered));
    EXPECT_EQ(h.signals().pidsSent(), std::vector<Pid>{stillOffered});

    const auto& recorded = h.store().activityActions();
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.front().source, "notification");
    // The record keeps the label the user saw in the notification, not "Quit one helper" from the
    // newer advice.
    EXPECT_EQ(recorded.front().label, "Quit helpers");
    ASSERT_TRUE(recorded.front().cause);
    EXPECT_EQ(recorded.front().cause->button, "FREE");

    // Without the flag the loop would pass just as well if no such line had been traced at all.
    bool responseTraced = false;
    for (const auto& line : h.traceLines()) {
        if (line["event"] == "notification_response") {
            responseTraced = true;
            EXPECT_EQ(line["action"], "FREE");
            EXPECT_EQ(line["title"], "Memory is getting tight");
        }
    }
    EXPECT_TRUE(responseTraced);
}

TEST_F(BusNotifications, AStaleButtonSignalsNothingAndOpensTheDashboard) {
    const Pid helper = helpers.start({});
    h.signals().allow(helper);
    const auto n = riseWith({helper});
    h.clock().advance(std::chrono::seconds(601));
    // Taken before the press, so that only a refresh that comes after it can satisfy the wait
    // below.
    const int before = h.fanOuts();
    server.invoke(n.id, QStringLiteral("FREE"));
    ASSERT_TRUE(test::waitUntil([&] { return h.app().dashboardIfCreated() != nullptr; }));
    EXPECT_TRUE(h.app().dashboardIfCreated()->isVisible());
    EXPECT_TRUE(test::waitUntil([&] { return h.fanOuts() > before; })) << "a refresh follows";
    // The helper is allowed as a target and still offered, so the age of the notification is what
    // holds the signal back.
    EXPECT_TRUE(h.signals().sent().empty());
    EXPECT_TRUE(testing::HelperProcesses::isRunning(helper));
}

TEST_F(BusNotifications, ClickingTheBodyOpensTheDashboardAndUnknownIdsAreIgnored) {
    const auto n = riseWith({4001});
    // The unknown id goes first, while no dashboard exists yet. After the real click below, its
    // effect could no longer be told apart.
    server.invoke(n.id + 100, QStringLiteral("FREE"));
    test::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(h.app().dashboardIfCreated(), nullptr);
    server.invoke(n.id, QStringLiteral("default"));
    ASSERT_TRUE(test::waitUntil([&] { return h.app().dashboardIfCreated() != nullptr; }));
    EXPECT_TRUE(h.signals().sent().empty());
}

TEST_F(BusNotifications, TheAutopilotAsksWithCloseAndNotNowAndNotNowSnoozesTheSet) {
    // Set before the start, because the first refresh already brings the Warn document and with it
    // the ask. That gives two notifications and not one.
    h.app().settings().setAutopilotMode(AutopilotMode::askFirst);
    h.serve(Document()
                .level("Warn", "Tight")
                .action("Close one-off browser profile Scratch", {4010, 4009}, 600, "quit", true));
    ASSERT_TRUE(h.startAndWait());
    ASSERT_TRUE(test::waitUntil([&] { return server.received().size() == 2; }));
    // The pressure notification and the ask are posted together; the server may get them in
    // either order.
    const auto received = server.received();
    const auto ask =
        received[0].actions.contains(QStringLiteral("AUTOPILOT_CLOSE")) ? received[0] : received[1];
    ASSERT_TRUE(h.app().latestSnapshot());
    EXPECT_EQ(ask.summary, QString::fromStdString(
                               closeConfirmTitle(h.app().latestSnapshot()->advice.actions[0])))
        << "worded as the dashboard's close confirmation";
    // The action's label begins with "Close" itself, so putting the verb in front of it would read
    // "Close Close one-off browser profile Scratch".
    EXPECT_FALSE(ask.summary.startsWith(QStringLiteral("Close Close")))
        << ask.summary.toStdString();
    EXPECT_EQ(ask.body, QStringLiteral("Frees about 600 MB. Nothing closes unless you tap Close."));
    EXPECT_EQ(ask.actions,
              (QStringList{QStringLiteral("default"), QStringLiteral("Open Pellmark"),
                           QStringLiteral("AUTOPILOT_CLOSE"), QStringLiteral("Close"),
                           QStringLiteral("AUTOPILOT_NOT_NOW"), QStringLiteral("Not now")}));
    server.invoke(ask.id, QStringLiteral("AUTOPILOT_NOT_NOW"));
    ASSERT_TRUE(
        test::waitUntil([&] { return !h.app().autopilot().snoozedUntilByPidSet().empty(); }));
    // The key is the set of pids in ascending order: served as 4010, 4009 it becomes "4009,4010",
    // so the same set listed in another order is the same key. The harness clock is not advanced
    // in this test, which is why the end of the hour can be compared exactly.
    EXPECT_EQ(h.app().autopilot().snoozedUntilByPidSet().at("4009,4010"),
              h.clock().now() + std::chrono::hours(1));
    EXPECT_TRUE(h.signals().sent().empty());
}

TEST_F(BusNotifications, AServerThatVanishesLeavesTheApplicationRunning) {
    h.serve(Document().level("Ok", "Fine"));
    ASSERT_TRUE(h.startAndWait());
    // Only after the start, so the application loses a server that was there when it came up.
    server.vanish();
    h.serve(Document().level("Critical", "Very tight"));
    h.refreshAndWait();
    // The failed post shows up as a log line. Only its beginning is compared, as the error text
    // after it is left open.
    ASSERT_TRUE(test::waitUntil([&] {
        for (const auto& line : h.log().lines()) {
            if (line.text.starts_with("[tarnwick] could not deliver notification: ")) return true;
        }
        return false;
    }));
    // One more refresh after the failure: the store must still hold the snapshot that could not be
    // announced.
    h.refreshAndWait();
    EXPECT_EQ(h.store().snapshot()->advice.level, "Critical");
}

}  // namespace
}  // namespace tarnwick
