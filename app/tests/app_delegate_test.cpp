/*
 * Exercises the application delegate as a whole: a fake or scripted engine prints a document, a
 * refresh takes it through the store, and the tests read the result from the status item, menu,
 * dashboard, notifications, signals and trace. Most tests go through AppHarness, where serve() or
 * useEngine() sets what the next run prints and refreshAndWait() returns once that run has been
 * handled. Settings that the first snapshot reads, such as hasSeenWelcome, have to be written
 * before startAndWait(). The second-copy test builds its services by hand, and the status look
 * table calls statusLookFor() directly.
 */
#include "app/app_delegate.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QPointer>

#include <QFile>
#include <QTemporaryDir>

#include <QElapsedTimer>

#include <QAbstractButton>

#include "app/dashboard/dashboard_window.h"
#include "app/platform/desktop_link_opener.h"
#include "app/platform/linux/xdg_autostart.h"
#include "app/settings/settings_keys.h"
#include "app/tray/status_look.h"
#include "core/platform/fake/fake_system_log.h"
#include "support/app_harness.h"
#include "support/menu_text.h"
#include "support/test_application.h"

namespace tarnwick {
namespace {

using test::AppHarness;
using test::Document;

// The steps of one successful refresh in the order they must run. The test below skips these eight
// entries to reach the steps of the second run, so adding a step here means changing that offset
// as well.
const std::vector<std::string> kSuccessOrder = {"store",
                                                "firstRun",
                                                "growthNotifications",
                                                "tabSweeper",
                                                "pressureNotifications",
                                                "autopilot",
                                                "statusItem",
                                                "menu"};

TEST(AppDelegate, ASnapshotFansOutInTheFixedOrderAndAFailureTakesTheShortRoad) {
    AppHarness h;
    h.serve(Document().level("Warn", "Memory is tight").pressureFree(31));
    // The title shows the share that is not free: 31 percent free gives 100 - 31 = 69%.
    ASSERT_TRUE(h.startAndWait());
    EXPECT_EQ(h.steps(), kSuccessOrder);
    ASSERT_TRUE(h.app().latestSnapshot());
    EXPECT_EQ(h.store().history().size(), 1u);
    EXPECT_EQ(h.app().statusItem()->look().title(), QStringLiteral("\u25CF 69%"));

    h.useEngine(h.engines().script("echo 'engine exploded' >&2; exit 1"));
    h.refreshAndWait();
    // steps() keeps growing over the refreshes, so the failed run's steps start at index 8, after
    // those of the successful one. A failure stops after the store and the missing look; the
    // notification, sweeper and autopilot steps are not reached.
    EXPECT_EQ(std::vector<std::string>(h.steps().begin() + 8, h.steps().end()),
              (std::vector<std::string>{"store", "missing"}));
    EXPECT_FALSE(h.app().latestSnapshot());
    EXPECT_FALSE(h.store().snapshot());
    // The description keeps the line break that echo wrote to standard error, while the menu line
    // checked further down shows the same text without it.
    EXPECT_EQ(h.store().error(), QStringLiteral("Engine failed to run: engine exploded\n"));
    // Still the one sample of the good run: fail() drops the snapshot but neither adds to the
    // history nor clears it.
    EXPECT_EQ(h.store().history().size(), 1u);
    EXPECT_EQ(h.app().statusItem()->look().title(), QStringLiteral("\u26A0\uFE0E n/a"));
    EXPECT_EQ(h.app().statusItem()->look().toolTip, QStringLiteral("tarnwick engine not found"));
    const QStringList menu = test::menuText(*test::shownMenu(*h.app().statusItem()));
    EXPECT_TRUE(menu.contains(QStringLiteral("[bold] tarnwick engine not found")));
    EXPECT_TRUE(menu.contains(QStringLiteral("[plain] Engine failed to run: engine exploded")));

    // Not sticky: the next good run restores the normal item.
    h.serve(Document().level("Ok", "Fine"));
    h.refreshAndWait();
    EXPECT_EQ(h.app().statusItem()->look().title(), QStringLiteral("\u25CF 40%"));
}

TEST(AppDelegate, EveryEngineFailureKeepsTheApplicationRunningAndSaysWhy) {
    AppHarness h;
    struct Row {
        QString engine;
        QString startsWith;
    };
    // Only the start of each message is compared, because the rest varies, such as the exit number
    // after a signal or the JSON parser's own words. An absent file and one without the executable
    // bit give the same message. The last row writes the bytes 0xFF 0xFE, which are not valid
    // UTF-8, to standard error and expects the message for empty output instead of those bytes.
    const std::vector<Row> rows = {
        {h.folder() + QStringLiteral("/absent"),
         QStringLiteral(
             "Expected an embedded engine, a path from TARNWICK_ENGINE, or tarnwick on PATH.")},
        {h.engines().script("echo hi", /*executable=*/false),
         QStringLiteral("Expected an embedded engine")},
        {h.engines().script("kill -SEGV $$"),
         QStringLiteral("Engine failed to run: empty output (exit ")},
        {h.engines().script("echo 'not json at all'"),
         QStringLiteral("Engine returned unparseable JSON: ")},
        {h.engines().script("printf '\\377\\376' >&2; exit 2"),
         QStringLiteral("Engine failed to run: empty output (exit 2)")},
    };
    ASSERT_TRUE(h.startAndWait());
    for (const auto& row : rows) {
        h.useEngine(row.engine);
        h.refreshAndWait();
        // An assertion that ends the test, because the next check dereferences the optional.
        ASSERT_TRUE(h.store().error()) << row.engine.toStdString();
        EXPECT_TRUE(h.store().error()->startsWith(row.startsWith))
            << h.store().error()->toStdString();
        EXPECT_EQ(h.app().statusItem()->look().kind, StatusLook::Kind::missing);
    }
    // A valid document with a failing status is still a snapshot.
    h.useEngine(h.engines().printing(Document().level("Critical", "Bad").bytes(), 3));
    h.refreshAndWait();
    // The failing rows above left the store without a snapshot, so one found here can only come
    // from this run, whose document counts although the engine exited with 3.
    ASSERT_TRUE(h.store().snapshot());
    EXPECT_EQ(h.store().snapshot()->advice.level, "Critical");
}

TEST(AppDelegate, TheStatusItemFollowsTheDisplaySettingWithoutANewRun) {
    AppHarness h;
    h.serve(
        Document().level("Warn", "Memory is tight").pressureFree(31).memory(8000, 16000, 1536, 20));
    ASSERT_TRUE(h.startAndWait());
    struct Row {
        MenuBarDisplay display;
        QString title;
    };
    // The spill is given in megabytes and shown in gigabytes from 1024 up: 1536 / 1024 = 1.5 GB.
    // The last row goes back to the first display, so the change is seen in both directions.
    for (const auto& row :
         std::vector<Row>{{MenuBarDisplay::diskSpill, QStringLiteral("\u25CF 1.5 GB")},
                          {MenuBarDisplay::iconOnly, QStringLiteral("\u25CF ")},
                          {MenuBarDisplay::memoryUsed, QStringLiteral("\u25CF 69%")}}) {
        // Taken before the setting changes and compared afterwards: the new look has to come from
        // the snapshot already held. It is read straight after the setter without waiting, so the
        // status item must be updated within that call.
        const int runs = h.fanOuts();
        h.app().settings().setMenuBarDisplay(row.display);
        const StatusLook look = h.app().statusItem()->look();
        EXPECT_EQ(look.title(), row.title);
        EXPECT_EQ(look.dot, levelColor(QStringLiteral("Warn")));
        EXPECT_EQ(look.toolTip, QStringLiteral("Warn: Memory is tight"));
        EXPECT_EQ(h.fanOuts(), runs);
    }
}

TEST(AppDelegate, StatusLookPerLevelAndDisplay) {
    struct Row {
        std::string level;
        std::optional<int> pressure;
        MenuBarDisplay display;
        QString title;
        QColor dot;
    };
    // The edge cases: without a pressure reading the title is 100%; 1023.4 MB stays below the step
    // to gigabytes and loses its fraction; an unknown level takes the colour of Ok, while its tool
    // tip still shows the level as the engine wrote it.
    const std::vector<Row> rows = {
        {"Warn", 31, MenuBarDisplay::memoryUsed, QStringLiteral("\u25CF 69%"),
         levelColor(QStringLiteral("Warn"))},
        {"Critical", std::nullopt, MenuBarDisplay::memoryUsed, QStringLiteral("\u25CF 100%"),
         levelColor(QStringLiteral("Critical"))},
        {"Ok", 90, MenuBarDisplay::diskSpill, QStringLiteral("\u25CF 1023 MB"),
         levelColor(QStringLiteral("Ok"))},
        {"Sideways", 90, MenuBarDisplay::iconOnly, QStringLiteral("\u25CF "),
         levelColor(QStringLiteral("Ok"))},
    };
    for (const auto& row : rows) {
        EngineSnapshot s;
        s.advice.level = row.level;
        s.advice.headline = "Headline";
        s.pressure_free_pct = row.pressure;
        s.swap_used_mb = 1023.4;
        const StatusLook look = statusLookFor(s, row.display);
        EXPECT_EQ(look.title(), row.title) << row.level;
        EXPECT_EQ(look.dot, row.dot) << row.level;
        EXPECT_EQ(look.toolTip, QString::fromStdString(row.level) + QStringLiteral(": Headline"));
    }
}

// hasSeenWelcome is left unset here, which is what makes the first successful snapshot open the
// dashboard and switch the login item on.
TEST(AppDelegate, TheFirstRunOpensTheDashboardOnceAndTurnsOnLaunchAtLogin) {
    AppHarness h;
    h.serve(Document());
    ASSERT_TRUE(h.startAndWait());
    ASSERT_NE(h.app().dashboardIfCreated(), nullptr);
    EXPECT_TRUE(h.app().dashboardIfCreated()->isVisible());
    EXPECT_TRUE(test::menuText(*test::shownMenu(*h.app().statusItem()))
                    .contains(QStringLiteral("Launch at Login [checked]")));

    // Closing only hides the window: the delegate keeps it, so dashboardIfCreated() can still be
    // dereferenced after the next refresh.
    h.app().dashboardIfCreated()->close();
    h.refreshAndWait();
    EXPECT_FALSE(h.app().dashboardIfCreated()->isVisible()) << "only on the first success";

    h.app().toggleLaunchAtLogin();
    // QStringList::contains() compares whole entries, so this matches only the line without the
    // "[checked]" mark.
    EXPECT_TRUE(test::menuText(*test::shownMenu(*h.app().statusItem()))
                    .contains(QStringLiteral("Launch at Login")));
}

TEST(AppDelegate, OnceTheWelcomeWasDismissedNothingOpensByItself) {
    AppHarness h;
    // Has to be stored before the start, since the first-run step reads it while handling the
    // first snapshot. Other tests set it for the same reason: to begin without a dashboard that
    // opened by itself.
    h.settings().defaults().setBool(keys::hasSeenWelcome, true);
    h.serve(Document());
    ASSERT_TRUE(h.startAndWait());
    EXPECT_EQ(h.app().dashboardIfCreated(), nullptr);
    EXPECT_FALSE(test::menuText(*test::shownMenu(*h.app().statusItem()))
                     .contains(QStringLiteral("Launch at Login [checked]")));
}

// Another copy's channel, as a second start sees it: the first copy holds the place.
class OtherCopyRuns final : public InstanceChannel {
public:
    explicit OtherCopyRuns(pid_t other) : other_(other) {}
    std::vector<pid_t> runningCopies() override { return {other_}; }
    bool activate(pid_t pid) override {
        activated.push_back(pid);
        return true;
    }
    // The pids passed to activate(), in call order. Nothing is done to those processes, so a
    // made-up pid will do.
    std::vector<pid_t> activated;

private:
    pid_t other_;
};

TEST(AppDelegate, ASecondCopyActivatesTheFirstAndStopsBeforeAnyStatusItem) {
    test::TempSettings temp;
    AppServices s;
    s.settings = &temp.settings();
    s.log = std::make_shared<FakeSystemLog>();
    s.clock = std::make_shared<test::FakeClock>();
    s.notifier = std::make_unique<test::FakeNotifier>();
    // Declared before the delegate, so the folder is removed only after the delegate and its login
    // item are gone.
    QTemporaryDir config;
    s.loginItem = std::make_unique<XdgAutostart>(config.path(), QStringLiteral("/x"));
    // The process's own pid plus one merely has to differ from its own; whether such a process
    // exists does not matter.
    auto channel = std::make_unique<OtherCopyRuns>(::getpid() + 1);
    // The plain pointer is taken before ownership moves into the services and then into the
    // delegate. It stays good as long as `second` lives, which covers the checks below.
    auto* seen = channel.get();
    s.instances = std::move(channel);
    s.tools = ProcessTools::system();
    s.appleScript = makeAppleScriptRunner();
    // The bridge is built from a reference to the script runner, so the runner must be created
    // first.
    s.tabBridge = std::make_shared<AppleScriptTabBridge>(*s.appleScript);
    s.linkOpener = std::make_shared<DesktopLinkOpener>();
    AppDelegate second(std::move(s));
    EXPECT_FALSE(second.start());
    EXPECT_EQ(second.statusItem(), nullptr);
    EXPECT_EQ(seen->activated, std::vector<pid_t>{::getpid() + 1});
    EXPECT_FALSE(temp.defaults().contains(keys::notificationAuthorizationRequested))
        << "the second copy touches no state";
}

TEST(AppDelegate, PausingAndModeChangesRebuildTheMenuAndRefresh) {
    AppHarness h;
    h.serve(Document());
    h.settings().defaults().setBool(keys::hasSeenWelcome, true);
    ASSERT_TRUE(h.startAndWait());
    h.app().selectAutopilotMode(AutopilotMode::askFirst);
    EXPECT_TRUE(h.waitForFanOuts(1));
    // Entry 1 of the menu is the autopilot submenu, whose text carries the mode or the end of the
    // pause. Tests that look it up by index depend on this position.
    EXPECT_EQ(test::shownMenu(*h.app().statusItem())->actions().at(1)->text(),
              QStringLiteral("Autopilot: Ask first"));

    h.app().toggleAutopilotPause();
    ASSERT_TRUE(h.app().autopilot().pausedUntil());
    // An exact comparison, which holds because the harness clock does not move between the toggle
    // and this line.
    EXPECT_EQ(*h.app().autopilot().pausedUntil(), h.clock().now() + std::chrono::hours(1));
    EXPECT_TRUE(h.settings().defaults().dateValue(keys::autopilotPausedUntil));
    EXPECT_TRUE(test::shownMenu(*h.app().statusItem())
                    ->actions()
                    .at(1)
                    ->text()
                    .startsWith(QStringLiteral("Paused until ")));
    EXPECT_TRUE(h.waitForFanOuts(1));

    h.app().toggleAutopilotPause();
    EXPECT_FALSE(h.app().autopilot().pausedUntil());
    // Pauses again after the toggle above ended the first pause, so that choosing Off has a pause
    // to clear. Both the value in memory and the stored date must go, or the pause would be back
    // after a restart.
    h.app().toggleAutopilotPause();
    h.app().selectAutopilotMode(AutopilotMode::off);
    EXPECT_FALSE(h.app().autopilot().pausedUntil()) << "choosing Off clears a pause";
    EXPECT_FALSE(h.settings().defaults().contains(keys::autopilotPausedUntil));
    EXPECT_EQ(h.app().settings().autopilotMode(), AutopilotMode::off);
}

TEST(AppDelegate, AMenuItemThatEndsProcessesOnlyOpensTheDashboardAndAsks) {
    AppHarness h;
    h.settings().defaults().setBool(keys::hasSeenWelcome, true);
    h.serve(Document().level("Warn", "Tight").action("Quit Slack", {4242}, 500));
    ASSERT_TRUE(h.startAndWait());
    const EngineAction action = h.store().snapshot()->advice.actions.front();
    // The offer is built with the snapshot that suggested the action, as a menu entry would hold
    // it, and is used again for the second click.
    const OfferedAction offer = OfferedAction::from(action, *h.store().snapshot());
    h.app().actionClicked(offer);
    ASSERT_NE(h.app().dashboardIfCreated(), nullptr);
    EXPECT_TRUE(h.app().dashboardIfCreated()->isVisible());
    QMessageBox* sheet = ConfirmSheet::attached(*h.app().dashboardIfCreated());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->text(), QStringLiteral("Close Slack?"));
    EXPECT_TRUE(h.signals().sent().empty()) << "nothing ends before the answer";

    // A second click does not stack another confirmation.
    h.app().actionClicked(offer);
    EXPECT_EQ(h.app().dashboardIfCreated()->findChildren<QMessageBox*>().size(), 1);

    // "Force quit" ends with force, with the sheet's cause.
    for (QAbstractButton* b : sheet->buttons()) {
        if (b->text() == QStringLiteral("Force quit")) b->click();
    }
    // The ending does not happen within the click, so the signal has to be waited for before it is
    // read.
    ASSERT_TRUE(test::waitUntil([&] { return h.signals().sent().size() == 1u; }));
    EXPECT_EQ(h.signals().sent()[0].pid, 4242);
    EXPECT_EQ(h.signals().sent()[0].signal, ProcessSignal::kill);
    EXPECT_FALSE(h.signals().sent()[0].delivered) << "not a test helper: never really signalled";

    std::vector<std::string> events;
    // The result of the wait is left unchecked on purpose of the comparison below: if lines are
    // missing, the list printed there shows which ones.
    test::waitUntil([&] { return h.traceLines().size() == 5u; });
    for (const auto& line : h.traceLines()) events.push_back(line["event"]);
    // Two clicks but one sheet: the second click is traced although a confirmation is already
    // open, and only the answer to that sheet leads to the ending.
    EXPECT_EQ(events, (std::vector<std::string>{"menu_click", "sheet_open", "menu_click",
                                                "sheet_response", "end"}));
    EXPECT_TRUE(h.waitForFanOuts(1)) << "a refresh follows the action";

    // A guide only opens the dashboard.
    EngineAction guide = action;
    // The same action with only its kind changed, so the different behaviour can come from nothing
    // else. The window is closed first; otherwise its being visible would prove nothing.
    guide.kind = "guide";
    h.app().dashboardIfCreated()->close();
    h.app().actionClicked(OfferedAction::from(guide, *h.store().snapshot()));
    EXPECT_TRUE(h.app().dashboardIfCreated()->isVisible());
    EXPECT_EQ(ConfirmSheet::attached(*h.app().dashboardIfCreated()), nullptr);
}

}  // namespace
}  // namespace tarnwick

namespace tarnwick {
namespace {

TEST(AppDelegate, TheEngineReadsTabsOnlyWhileTheSweeperIsOnAndGetsTheKeptProfiles) {
    test::AppHarness h;
    h.settings().defaults().setBool(keys::hasSeenWelcome, true);
    const QString seen = h.folder() + QStringLiteral("/seen-env");
    const QByteArray doc = test::Document().bytes();
    // The script appends one line per run, so the file shows what every run was given.
    // "${TARNWICK_READ_TABS-off}" prints "off" only if the variable is not set at all; set but
    // empty would print nothing. The quoted 'EOF' keeps the shell from expanding anything in the
    // document, whose bytes must end with a line break for the closing EOF to stand on its own
    // line.
    h.useEngine(
        h.engines().script("echo \"$TARNWICK_KEEP_PROFILES ${TARNWICK_READ_TABS-off}\" >> '" +
                           seen.toUtf8() + "'\ncat <<'EOF'\n" + doc + "EOF"));
    h.app().settings().setKeptProfileNames({QStringLiteral("Work"), QStringLiteral("Agent")});
    ASSERT_TRUE(h.startAndWait());
    h.app().tabSweeper().setEnabled(true);
    h.refreshAndWait();
    QFile file(seen);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Two runs, two lines: the first with the sweeper still off, the second after it was enabled.
    // The kept names arrive in the order they were set, joined by a comma.
    EXPECT_EQ(file.readAll(), QByteArray("Work,Agent off\nWork,Agent 1\n"));
}

TEST(AppDelegate, TheStatusItemKeepsOneMenuAndRefillsItOnEveryRefresh) {
    AppHarness h;
    h.settings().defaults().setBool(keys::hasSeenWelcome, true);
    h.serve(Document().level("Warn", "Headline 0"));
    ASSERT_TRUE(h.startAndWait());
    QMenu* const menu = test::shownMenu(*h.app().statusItem());
    ASSERT_NE(menu, nullptr);
    // A QPointer turns null when its object is deleted. If the submenu were replaced, the later
    // comparison would fail even if the new one happened to get the same address.
    const QPointer<QMenu> autopilot = menu->actions().at(1)->menu();
    ASSERT_NE(autopilot, nullptr);
    for (int i = 1; i <= 3; ++i) {
        h.serve(Document().level("Warn", "Headline " + std::to_string(i)));
        h.refreshAndWait();
    }
    // A failed run in between, so the menu for a missing engine also has to be filled into the
    // same object and emptied again afterwards.
    h.useEngine(h.engines().script("exit 1"));
    h.refreshAndWait();
    h.serve(Document().level("Warn", "Headline 4"));
    h.refreshAndWait();

    EXPECT_EQ(test::shownMenu(*h.app().statusItem()), menu) << "the same menu object all along";
    EXPECT_EQ(menu->actions().at(1)->menu(), autopilot.data())
        << "the same autopilot submenu too: the tray never exports a new one";
    const QStringList lines = test::menuText(*menu);
    EXPECT_TRUE(lines.contains(QStringLiteral("[bold] Headline 4")));
    EXPECT_FALSE(lines.contains(QStringLiteral("[bold] Headline 3")));
    EXPECT_FALSE(lines.contains(QStringLiteral("[bold] tarnwick engine not found")));
    EXPECT_EQ(lines.count(QStringLiteral("Open Dashboard\u2026 (Ctrl+D)")), 1);
    // The old items are gone, not kept as children of the long-lived menu.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Objects handed to deleteLater() remain children until their deferred delete event is
    // delivered, which is why those events are sent before the children are counted.
    EXPECT_EQ(menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 1)
        << "only the current autopilot submenu";
    for (QAction* child : menu->findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        // A QMenu owns the action that stands for itself in a parent menu. It is a child but not
        // an entry, so it is left out of the check.
        if (child == menu->menuAction()) continue;
        EXPECT_TRUE(menu->actions().contains(child)) << child->text().toStdString();
    }
}

TEST(AppDelegate, AHungEngineIsShownAtItsFirstTimeOutAndItsTicksAreDroppedNotQueued) {
    // Not a whole number of seconds: the message expected below counts full seconds only, so 1500
    // ms reads as "1 seconds".
    constexpr auto kTimeout = std::chrono::milliseconds(1500);
    AppHarness h(AppHarness::Notifications::fake, [&](AppServices& s) {
        s.refreshInterval = std::chrono::milliseconds(100);
        s.engine.limits.timeout = kTimeout;
    });
    h.settings().defaults().setBool(keys::hasSeenWelcome, true);
    const QString starts = h.folder() + QStringLiteral("/starts");
    // With exec the sleep takes the place of the shell, so stopping the engine process ends the
    // sleep itself and leaves no child running for ten minutes.
    h.useEngine(h.engines().script("echo started >> '" + starts.toUtf8() + "'; exec sleep 600"));
    const auto startCount = [&] {
        QFile file(starts);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count("started") : 0;
    };

    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(h.startAndWait());
    // The first result of the first run is its time-out, shown at once.
    EXPECT_LT(elapsed.elapsed(), kTimeout.count() + 1500);
    // Only the first two steps are compared, since later ticks may already have added the steps of
    // further time-outs.
    ASSERT_GE(h.steps().size(), 2u);
    EXPECT_EQ(std::vector<std::string>(h.steps().begin(), h.steps().begin() + 2),
              (std::vector<std::string>{"store", "missing"}));
    ASSERT_TRUE(h.store().error());
    EXPECT_EQ(*h.store().error(),
              QStringLiteral("Engine failed to run: no answer within 1 seconds; the engine was "
                             "stopped"));
    EXPECT_EQ(h.app().statusItem()->look().kind, StatusLook::Kind::missing);

    // Ticks every 100 ms met four hung runs: they were dropped, so nothing is waiting to start
    // once the ticks stop.
    h.app().stop();
    // A run accepted by the last tick may take a moment to write its line.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(500));
    const int atStop = startCount();
    ASSERT_GT(atStop, 0);
    // Room for two rounds: the runs that filled the slots at first, and those that took the slots
    // freed by the first time-outs.
    EXPECT_LE(atStop, 2 * EngineClient::kMaxConcurrentRuns);
    // A predicate that stays false makes this a plain wait of 1500 + 1000 = 2500 ms. That is
    // longer than one time-out, so a queued run would get a freed slot and write its line within
    // it.
    test::waitUntil([] { return false; }, kTimeout + std::chrono::milliseconds(1000));
    EXPECT_EQ(startCount(), atStop) << "no backlog of queued runs fired after the hang";
}

TEST(AppDelegate, PressureNotificationsAreCriticalOnlyAtCritical) {
    AppHarness h;
    h.settings().defaults().setBool(keys::hasSeenWelcome, true);
    h.serve(Document().level("Ok", "Fine"));
    ASSERT_TRUE(h.startAndWait());
    h.serve(Document().level("Warn", "Tight"));
    h.refreshAndWait();
    h.serve(Document().level("Critical", "Nearly gone"));
    h.refreshAndWait();
    // Three refreshes but two posts: the Ok snapshot announces nothing, and each rise in level
    // announces itself once with the headline as its title.
    ASSERT_EQ(h.notifier().posts.size(), 2u);
    EXPECT_EQ(h.notifier().posts[0].title, QStringLiteral("Tight"));
    EXPECT_EQ(h.notifier().posts[0].urgency, NotificationUrgency::normal);
    EXPECT_EQ(h.notifier().posts[1].title, QStringLiteral("Nearly gone"));
    EXPECT_EQ(h.notifier().posts[1].urgency, NotificationUrgency::critical);
}

// Without the kernel's trigger the stall total is read at each tick and halfway to the next
// one, on the thread that wakes for the ticks anyway: a stall that starts just after a tick
// refreshes at the halfway point, not a whole interval later; calm brings nothing. (The kernel's
// trigger on real pressure is tested with the watch and the watchdog.)
TEST(AppDelegate, RisingMemoryPressureRefreshesHalfwayToTheNextTick) {
    QTemporaryDir folder;
    const QString file = folder.path() + QStringLiteral("/pressure");
    // Writes the file in the layout of the kernel's /proc/pressure/memory. The averages stay at
    // zero, so the growing total of the "some" line is the only sign of a stall.
    const auto pressure = [&](std::uint64_t total) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write("some avg10=0.00 avg60=0.00 avg300=0.00 total=" +
                  QByteArray::number(static_cast<qulonglong>(total)) +
                  "\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n");
    };
    pressure(0);
    // Declared before the harness because the observer refers to it and may be called for as long
    // as the application lives.
    std::vector<RefreshScope> runs;
    AppHarness h(AppHarness::Notifications::fake, [&](AppServices& s) {
        // Halfway is 6 seconds. The wait below gives up after 10, before the regular tick at 12,
        // so a refresh within that time cannot be the tick's.
        s.refreshInterval = std::chrono::seconds(12);
        s.pressureWatch =
            procfs::PressureWatch::Options{file.toStdString(), {}, false, std::chrono::hours(1)};
    });
    // Set before the start, so that the first run is recorded too.
    h.app().runObserver = [&](RefreshScope scope) { runs.push_back(scope); };
    h.settings().defaults().setBool(keys::hasSeenWelcome, true);
    h.serve(Document().level("Ok", "Fine"));
    ASSERT_TRUE(h.startAndWait());
    EXPECT_EQ(h.fanOuts(), 1);
    const std::string said =
        "[tarnwick] memory pressure: reading the stall total at every "
        "refresh and halfway between (no trigger asked for on " +
        file.toStdString() + ")";
    const auto lines = h.log().lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const FakeSystemLog::Line& line) { return line.text == said; }));

    // The new document is served before the total rises; in the other order the refresh could
    // still read the old one.
    h.serve(Document().level("Warn", "Tight"));
    pressure(std::uint64_t{1} << 40);
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(test::waitUntil([&] { return h.fanOuts() == 2; }, std::chrono::seconds(10)))
        << "no refresh within ten seconds: the next tick was twelve seconds away";
    RecordProperty("secondsToTheRefresh", static_cast<int>(since.elapsed() / 1000));
    EXPECT_EQ(std::count(h.steps().begin(), h.steps().end(), "pressureRose"), 1);
    EXPECT_EQ(h.app().latestSnapshot()->advice.headline, "Tight");
    // Exactly the run of the start and the one set off by the pressure, and that one is a full
    // run, not a system-only one.
    EXPECT_EQ(runs, (std::vector<RefreshScope>{RefreshScope::full, RefreshScope::full}));
}

TEST(AppDelegate, AnAnswerToAnEarlierRunsNotificationOpensTheDashboard) {
    AppHarness h;
    h.settings().defaults().setBool(keys::hasSeenWelcome, true);
    h.serve(Document().level("Ok", "Fine"));
    ASSERT_TRUE(h.startAndWait());
    ASSERT_EQ(h.app().dashboardIfCreated(), nullptr);
    // Stands for an answer to a notification that this run did not post. There is no offer to
    // match it with, so it may show the dashboard but must not end anything.
    Q_EMIT h.notifier().earlierResponded(QStringLiteral("FREE"));
    ASSERT_NE(h.app().dashboardIfCreated(), nullptr);
    EXPECT_TRUE(h.app().dashboardIfCreated()->isVisible());
    EXPECT_TRUE(h.signals().sent().empty());
}

TEST(AppDelegate, AHugeDocumentGoesThroughARefreshIntoABoundedMenu) {
    AppHarness h;
    h.settings().defaults().setBool(keys::hasSeenWelcome, true);
    std::vector<std::string> reasons;
    std::vector<std::string> lines;
    for (int i = 0; i < 30000; ++i) {
        reasons.push_back("Reason number " + std::to_string(i) + " about memory");
        lines.push_back("Consumer " + std::to_string(i) + ": 12 MB");
    }
    h.serve(
        Document().level("Critical", "Memory is nearly gone").reasons(reasons).breakdown(lines));
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(h.startAndWait());
    RecordProperty("refreshMs", static_cast<int>(elapsed.elapsed()));
    QMenu* menu = test::shownMenu(*h.app().statusItem());
    EXPECT_LT(menu->actions().size(), 300);
    // 30000 entries with 50 of them shown leave 30000 - 50 = 29950 for the closing line.
    EXPECT_TRUE(test::menuText(*menu).contains(QStringLiteral("[plain] and 29950 more")));
    ASSERT_EQ(h.notifier().posts.size(), 1u);
    EXPECT_EQ(h.notifier().posts[0].title, QStringLiteral("Memory is nearly gone"));
}

TEST(AppDelegate, AFreePressWhileTheEngineHangsInEverySlotOpensTheDashboard) {
    AppHarness h;
    h.settings().defaults().setBool(keys::hasSeenWelcome, true);
    h.serve(Document().level("Warn", "Tight").action("Quit helpers", {4001}, 800));
    ASSERT_TRUE(h.startAndWait());
    ASSERT_EQ(h.notifier().posts.size(), 1u);
    h.useEngine(h.engines().script("exec sleep 600"));
    // Takes up every slot with a run that will not answer, so a press that needed a fresh snapshot
    // first would have to wait for a time-out.
    for (int i = 0; i < EngineClient::kMaxConcurrentRuns; ++i) h.app().refresh();
    ASSERT_EQ(h.app().dashboardIfCreated(), nullptr);
    // The window is checked right after the answer without waiting, so the press must be handled
    // within this call. No signal may have been sent, as the user has confirmed nothing yet.
    h.notifier().answer(h.notifier().posts[0].requestId, notice::kFree);
    ASSERT_NE(h.app().dashboardIfCreated(), nullptr);
    EXPECT_TRUE(h.app().dashboardIfCreated()->isVisible());
    EXPECT_TRUE(h.signals().sent().empty());
}

}  // namespace
}  // namespace tarnwick
