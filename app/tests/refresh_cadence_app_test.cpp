// The application's refresh cadence with a stand-in engine that answers the system-only run with
// the engine's smaller document: what each tick runs, what the store then shows, and the full
// runs that a level above ok, a window or the tray menu bring at once.
#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>

#include "app/app_delegate.h"
#include "app/dashboard/dashboard_window.h"
#include "app/history/history_service.h"
#include "app/settings/settings_keys.h"
#include "app/tray/status_item.h"
#include "app/tray/status_look.h"
#include "core/history/history_database.h"
#include "core/history/history_sample.h"
#include "support/app_harness.h"
#include "support/menu_text.h"
#include "support/test_application.h"

namespace tarnwick {
namespace {

using test::AppHarness;
using test::Document;
using namespace std::chrono_literals;

// A stand-in engine that prints one file for full runs and another for system-only runs, and
// writes each argument vector to a third.
class TwoDocumentEngine {
public:
    explicit TwoDocumentEngine(AppHarness& h) : h_(h) {
        const QString folder = h.folder();
        full_ = folder + QStringLiteral("/full.json");
        light_ = folder + QStringLiteral("/light.json");
        calls_ = folder + QStringLiteral("/calls");
        h.useEngine(h.engines().script("echo \"$*\" >> '" + calls_.toUtf8() +
                                       "'\n"
                                       "if [ \"$2\" = --system-only ]; then cat '" +
                                       light_.toUtf8() + "'; else cat '" + full_.toUtf8() +
                                       "'; fi"));
    }
    void full(const Document& doc) { write(full_, doc.bytes()); }
    void light(const Document& doc) {
        Document d = doc;
        d.json().erase("consumers");
        d.json()["advice"].erase("breakdown");
        d.json()["advice"]["actions"] = nlohmann::json::array();
        d.json()["inventory"] = false;
        write(light_, d.bytes());
    }
    QStringList calls() const {
        QFile file(calls_);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path + QStringLiteral(".new"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QFile::remove(path);
        ASSERT_TRUE(QFile::rename(path + QStringLiteral(".new"), path));
    }

    AppHarness& h_;
    QString full_, light_, calls_;
};

struct Cadence {
    AppHarness h;
    TwoDocumentEngine engine{h};
    std::vector<RefreshScope> runs;

    explicit Cadence(std::function<void(AppServices&)> more = {})
        : h(AppHarness::Notifications::fake, [more](AppServices& s) {
              s.refreshInterval = std::chrono::hours(1);
              if (more) more(s);
          }) {
        h.settings().defaults().setBool(keys::hasSeenWelcome, true);
        h.app().runObserver = [this](RefreshScope scope) { runs.push_back(scope); };
    }
    // One tick `seconds` after the last, waited for until its result has been shown.
    void tickAfter(double seconds) {
        h.clock().advance(std::chrono::duration<double>(seconds));
        const int before = h.fanOuts();
        h.app().tick();
        ASSERT_TRUE(test::waitUntil([&] { return h.fanOuts() > before; }));
    }
    std::string headline() { return h.store().snapshot()->advice.headline; }
    // Started on a full run, then one calm tick: a system-only run.
    void startCalm(const Document& full, const Document& light) {
        engine.full(full);
        engine.light(light);
        ASSERT_TRUE(h.startAndWait());
        tickAfter(5);
        ASSERT_EQ(runs.back(), RefreshScope::systemOnly);
    }
};

// Calm and nobody looking: every tick takes the system's figures alone, the consumers once a
// minute, and what is shown joins the two: nothing goes blank.
TEST(RefreshCadenceApp, CalmTicksTakeTheSystemFiguresAndTheConsumersOnceAMinute) {
    Cadence c;
    c.engine.full(Document()
                      .level("Ok", "full run")
                      .memory(6000, 16384, 0, 0)
                      .consumer("cc1plus", "app", 1200, {41})
                      .breakdown({"cc1plus: 1.2 GB (1 proc)"}));
    c.engine.light(Document().level("Ok", "light run").memory(7000, 16384, 0, 0));
    ASSERT_TRUE(c.h.startAndWait());
    EXPECT_EQ(c.headline(), "full run");

    for (int i = 1; i <= 11; ++i) {
        c.tickAfter(5);
        EXPECT_EQ(c.headline(), "light run") << "tick " << i;
    }
    const EngineSnapshot& shown = *c.h.store().snapshot();
    EXPECT_EQ(shown.ram_used_mb, 7000);
    ASSERT_TRUE(shown.consumers);
    EXPECT_EQ(shown.consumers->front().name, "cc1plus");
    // What the menu shows when it is next opened.
    c.h.app().statusItem()->fillPending();
    const QStringList menu = test::menuText(*c.h.app().statusItem()->menu());
    EXPECT_TRUE(menu.contains(QStringLiteral("[secondary] \u00B7 cc1plus: 1.2 GB (1 proc)")))
        << menu.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(c.h.store().history().size(), 12u) << "a sample from every run";

    c.tickAfter(5);  // a minute after the last full run
    EXPECT_EQ(c.headline(), "full run");
    c.tickAfter(5);
    EXPECT_EQ(c.headline(), "light run");

    std::vector<RefreshScope> expected(1, RefreshScope::full);
    expected.insert(expected.end(), 11, RefreshScope::systemOnly);
    expected.push_back(RefreshScope::full);
    expected.push_back(RefreshScope::systemOnly);
    EXPECT_EQ(c.runs, expected);
    const QStringList calls = c.engine.calls();
    ASSERT_EQ(calls.size(), 14);
    EXPECT_EQ(calls[0], QStringLiteral("--json"));
    EXPECT_EQ(calls[1], QStringLiteral("--json --system-only"));
}

// A system-only run that finds the level above ok is not shown: a full run follows at once, and
// the notification carries that run's actions.
TEST(RefreshCadenceApp, ALevelAboveOkBringsAFullRunAtOnce) {
    Cadence c;
    c.startCalm(Document().level("Ok", "calm"), Document().level("Ok", "calm, light"));
    EXPECT_EQ(c.headline(), "calm, light");

    c.engine.light(Document().level("Warn", "tight, light").pressureFree(30));
    c.engine.full(
        Document().level("Warn", "tight, full").pressureFree(30).action("Quit cc1plus", {41}, 900));
    const std::size_t stepsBefore = c.h.steps().size();
    c.tickAfter(5);
    EXPECT_EQ(c.headline(), "tight, full");
    EXPECT_EQ(c.runs.back(), RefreshScope::full);
    EXPECT_EQ(c.runs[c.runs.size() - 2], RefreshScope::systemOnly);
    // One fan-out, the full run's.
    EXPECT_EQ(
        std::count(c.h.steps().begin() + static_cast<long>(stepsBefore), c.h.steps().end(), "menu"),
        1);
    ASSERT_EQ(c.h.notifier().posts.size(), 1u);
    EXPECT_EQ(c.h.notifier().posts[0].title, QStringLiteral("tight, full"));

    // Above ok every tick is full.
    c.tickAfter(5);
    EXPECT_EQ(c.runs.back(), RefreshScope::full);
}

// The kernel ended something for want of memory while all looked calm: the consumers that
// vanished tell what, so a full run follows at once.
TEST(RefreshCadenceApp, AnOutOfMemoryKillBringsAFullRunAtOnce) {
    Cadence c;
    Document full = Document().level("Ok", "full").consumer("cc1plus", "app", 1200, {41});
    full.json()["oom_kills"] = 3;
    Document light = Document().level("Ok", "light");
    light.json()["oom_kills"] = 3;
    c.startCalm(full, light);
    EXPECT_EQ(c.headline(), "light");

    light.json()["oom_kills"] = 4;
    c.engine.light(light);
    Document after = Document().level("Ok", "full, after the kill");
    after.json()["oom_kills"] = 4;
    c.engine.full(after);
    c.tickAfter(5);
    EXPECT_EQ(c.runs[c.runs.size() - 2], RefreshScope::systemOnly);
    EXPECT_EQ(c.runs.back(), RefreshScope::full);
    EXPECT_EQ(c.headline(), "full, after the kill");
    EXPECT_EQ(c.h.store().snapshot()->oom_kills, 4);
}

// Someone looks: an open window keeps every tick full, and opening a window or the tray menu
// starts a full run at once, so what it shows is no older than the opening.
TEST(RefreshCadenceApp, OpeningAWindowOrTheMenuBringsAFullRunAtOnce) {
    Cadence c;
    c.startCalm(Document().level("Ok", "full 1"), Document().level("Ok", "light"));

    // The tray menu, as the tray host opens it (its AboutToShow arrives as aboutToShow).
    c.engine.full(Document().level("Ok", "full 2"));
    c.h.clock().advance(5s);
    QMenu* menu = c.h.app().statusItem()->menu();
    const int before = c.h.fanOuts();
    Q_EMIT menu->aboutToShow();
    ASSERT_TRUE(test::waitUntil([&] { return c.h.fanOuts() > before; }));
    EXPECT_EQ(c.runs.back(), RefreshScope::full);
    EXPECT_EQ(c.headline(), "full 2");
    EXPECT_TRUE(test::menuText(*menu).contains(QStringLiteral("[bold] full 2")));
    EXPECT_TRUE(c.h.app().somethingOpen());
    c.tickAfter(5);
    EXPECT_EQ(c.runs.back(), RefreshScope::full) << "the menu is still open";
    Q_EMIT menu->aboutToHide();
    EXPECT_FALSE(c.h.app().somethingOpen());
    c.tickAfter(5);
    EXPECT_EQ(c.runs.back(), RefreshScope::systemOnly);

    // The dashboard: shown, a full run at once; while it is open, every tick is full.
    c.engine.full(Document().level("Ok", "full 3"));
    c.h.clock().advance(5s);
    const int beforeWindow = c.h.fanOuts();
    c.h.app().openDashboard();
    ASSERT_TRUE(test::waitUntil([&] { return c.h.fanOuts() > beforeWindow; }));
    EXPECT_EQ(c.headline(), "full 3");
    EXPECT_TRUE(c.h.app().somethingOpen());
    c.tickAfter(5);
    EXPECT_EQ(c.runs.back(), RefreshScope::full);
    c.h.app().dashboardIfCreated()->close();
    ASSERT_TRUE(test::waitUntil([&] { return !c.h.app().somethingOpen(); }));
    c.tickAfter(5);
    EXPECT_EQ(c.runs.back(), RefreshScope::systemOnly);
}

// A left click shows the menu as a pop-up of our own: the run its opening asks for still goes into
// it, so the consumers shown are not those of a full run up to a minute old; later runs wait
// until the pop-up has closed, so what the pointer rests on does not change under it.
TEST(RefreshCadenceApp, APopUpOfOurOwnTakesTheRunItsOpeningAskedFor) {
    Cadence c;
    c.startCalm(Document().level("Ok", "full 1"), Document().level("Ok", "light"));
    c.engine.full(Document().level("Ok", "full 2"));
    c.h.clock().advance(5s);
    StatusItem* item = c.h.app().statusItem();
    const int before = c.h.fanOuts();
    item->popUpMenu(QPoint(20, 20));
    ASSERT_TRUE(test::waitUntil([&] { return c.h.fanOuts() > before; }));
    ASSERT_TRUE(item->menu()->isVisible());
    EXPECT_TRUE(test::menuText(*item->menu()).contains(QStringLiteral("[bold] full 2")))
        << test::menuText(*item->menu()).join(QLatin1Char('\n')).toStdString();

    c.engine.full(Document().level("Ok", "full 3"));
    c.tickAfter(5);
    EXPECT_EQ(c.runs.back(), RefreshScope::full) << "the menu is open";
    EXPECT_TRUE(test::menuText(*item->menu()).contains(QStringLiteral("[bold] full 2")))
        << "a later run waits while the pop-up is shown";
    item->menu()->hide();
    EXPECT_TRUE(test::menuText(*test::shownMenu(*item)).contains(QStringLiteral("[bold] full 3")));
}

// The history keeps every refresh, but a calm minute's system-only refreshes are written together
// with the next full run's instead of waking the writer every five seconds.
TEST(RefreshCadenceApp, CalmRefreshesReachTheHistoryWithTheNextFullRun) {
    Cadence c([](AppServices& s) { s.historyFile = historyFileBeside(s.ledgerFile); });
    const auto rows = [&] {
        c.h.app().history()->waitForIdle();
        const auto file =
            std::filesystem::path(c.h.folder().toStdString()) / "Tarn Wick" / "history.sqlite";
        auto reader = HistoryDatabase::open(file, HistoryDatabase::Mode::read, c.h.clock().now());
        return reader.database ? reader.database->read(0, historySeconds(c.h.clock().now()) + 3600)
                                     .points.size()
                               : 0u;
    };
    c.startCalm(Document().level("Ok", "full 1"), Document().level("Ok", "light"));
    ASSERT_TRUE(test::waitUntil(
        [&] { return c.h.app().history()->state() == HistoryService::State::writing; }));
    const auto before = rows();
    for (int i = 0; i < 3; ++i) {
        c.tickAfter(5);
        ASSERT_EQ(c.runs.back(), RefreshScope::systemOnly);
    }
    EXPECT_EQ(rows(), before) << "calm refreshes wait";
    c.tickAfter(60);
    ASSERT_EQ(c.runs.back(), RefreshScope::full);
    // The four system-only refreshes (startCalm's and these three) and the full one.
    EXPECT_EQ(rows(), before + 5) << "written with the full run, none lost";
}

// After a failed run nothing is left to complete a system-only run with: the next one is full.
TEST(RefreshCadenceApp, AfterAFailureTheNextRunIsFull) {
    Cadence c;
    c.engine.full(Document().level("Ok", "full").consumer("cc1plus", "app", 1200, {41}));
    c.engine.light(Document().level("Ok", "light"));
    ASSERT_TRUE(c.h.startAndWait());
    c.h.useEngine(c.h.folder() + QStringLiteral("/no-such-engine"));
    c.tickAfter(5);
    EXPECT_FALSE(c.h.store().snapshot());
    TwoDocumentEngine again(c.h);
    again.full(Document().level("Ok", "full again").consumer("cc1plus", "app", 1200, {41}));
    again.light(Document().level("Ok", "light"));
    c.tickAfter(5);
    EXPECT_EQ(c.runs.back(), RefreshScope::full);
    EXPECT_EQ(c.headline(), "full again");
}

// An engine that is found but does not answer in time says so in the tooltip and the menu; a
// missing one still reads "not found".
TEST(RefreshCadenceApp, ATimedOutEngineIsNotReportedAsMissing) {
    struct Row {
        const char* name;
        bool hangs;
        QString said;
    };
    for (const Row& row :
         {Row{"missing", false, QStringLiteral("tarnwick engine not found")},
          Row{"hangs", true, QStringLiteral("tarnwick engine did not answer in time")}}) {
        AppHarness h(AppHarness::Notifications::fake, [](AppServices& s) {
            s.refreshInterval = std::chrono::hours(1);
            s.engine.limits.timeout = std::chrono::milliseconds(700);
        });
        h.settings().defaults().setBool(keys::hasSeenWelcome, true);
        if (row.hangs) h.useEngine(h.engines().script("exec sleep 600"));
        ASSERT_TRUE(h.startAndWait()) << row.name;
        EXPECT_EQ(h.app().statusItem()->look().kind, StatusLook::Kind::missing) << row.name;
        EXPECT_EQ(h.app().statusItem()->look().toolTip, row.said) << row.name;
        const QStringList menu = test::menuText(*test::shownMenu(*h.app().statusItem()));
        EXPECT_TRUE(menu.contains(QStringLiteral("[bold] ") + row.said))
            << row.name << ": " << menu.join(QLatin1Char('\n')).toStdString();
        const QString other = row.hangs ? QStringLiteral("tarnwick engine not found")
                                        : QStringLiteral("tarnwick engine did not answer in time");
        EXPECT_FALSE(menu.contains(QStringLiteral("[bold] ") + other)) << row.name;
    }
}

}  // namespace
}  // namespace tarnwick
