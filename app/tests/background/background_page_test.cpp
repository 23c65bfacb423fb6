/*
 * Exercises the background jobs screen from the scan up to the log window, against a job source
 * whose answers the test sets. BackgroundMonitor scans the source away from the calling thread and
 * keeps the result, BackgroundView filters, sorts and shows it as BackgroundRow widgets, and
 * BackgroundPage adds the confirmation, the stop or change itself, the status text and the rescan.
 * Since results arrive later, the tests wait with waitUntil for an effect before comparing. The
 * source's held flags let a test look at the state while a scan or an action is still under way.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "app/actions/action_runner.h"
#include "app/background/background_monitor.h"
#include "app/background/background_page.h"
#include "app/background/background_row.h"
#include "app/background/background_view.h"
#include "app/background/job_log_window.h"
#include "app/tarnwick_store.h"
#include "core/platform/fake/fake_system_log.h"
#include "support/fake_clock.h"
#include "support/test_application.h"

namespace tarnwick {
namespace {

using test::waitUntil;

// A job source that serves a fixed list, counts scans, can hold a scan until released, and
// records what it was asked to do.
class FakeJobSource : public JobSource {
public:
    std::vector<BackgroundJob> jobs;
    std::optional<std::string> note;
    // Atomic because the scan runs on another thread while the tests read the count.
    std::atomic<int> scans{0};
    std::vector<std::pair<std::string, bool>> stops, setDisableds;
    JobActionResult answer;
    bool journalKept = false;

    void hold() { held_ = true; }
    // Stops and changes wait until released (a stop that takes 45 s, a password dialog left open).
    void holdActions() {
        std::lock_guard guard(mutex_);
        actionsHeld_ = true;
    }
    void releaseActions() {
        {
            std::lock_guard guard(mutex_);
            actionsHeld_ = false;
        }
        // Scans, stops and changes wait on the same condition variable for different flags, so
        // every waiter has to be woken to check its own.
        wake_.notify_all();
    }
    void release() {
        {
            std::lock_guard guard(mutex_);
            held_ = false;
        }
        wake_.notify_all();
    }

    JobScan scan() override {
        // Counted before the wait, so a test can see that a held scan has begun.
        ++scans;
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !held_; });
        return JobScan{jobs, note};
    }
    std::optional<std::string> refusal(const BackgroundJob& job) const override {
        if (job.origin.kind == JobOrigin::Kind::operatingSystem) return "Part of the system";
        return std::nullopt;
    }
    JobActionResult stop(const BackgroundJob& job, bool disable, const PidSet&) override {
        std::unique_lock lock(mutex_);
        // Recorded before the wait, so stopCount() can show that a stop has reached the source
        // while it is still held.
        stops.emplace_back(job.definition.label, disable);
        // Waiting gives up the mutex, so a second stop can record itself and stopCount() can read
        // while the first is held. The answer is read only after the release.
        wake_.wait(lock, [this] { return !actionsHeld_; });
        return answer;
    }
    JobActionResult setDisabled(const BackgroundJob& job, bool disabled) override {
        std::unique_lock lock(mutex_);
        setDisableds.emplace_back(job.definition.label, disabled);
        wake_.wait(lock, [this] { return !actionsHeld_; });
        return answer;
    }
    std::size_t stopCount() {
        std::lock_guard guard(mutex_);
        return stops.size();
    }
    bool keepsJournal() const override { return journalKept; }
    std::optional<std::string> journal(const BackgroundJob& job) override {
        return "journal of " + job.definition.label + "\n";
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool held_ = false;
    bool actionsHeld_ = false;
};

// Builds a job from the facts the tests vary. Without a pid the job is not running and its tree
// stays empty; with one the tree holds just that pid.
BackgroundJob job(std::string label, std::optional<Pid> pid, bool loaded, double mb = 0,
                  JobOrigin origin = JobOrigin::yours()) {
    BackgroundJob j;
    j.definition.label = std::move(label);
    j.definition.program = "/usr/bin/x";
    j.definition.arguments = {"/usr/bin/x"};
    j.definition.definitionPath = "/units/" + j.definition.label;
    j.origin = std::move(origin);
    j.state.pid = pid;
    j.loaded = loaded;
    j.footprintMB = mb;
    if (pid) j.tree = {*pid};
    return j;
}

// Labels come in the order of the rows, so comparing them checks the sorting as well as the
// filter.
std::vector<QString> shownLabels(const BackgroundView& view) {
    std::vector<QString> labels;
    for (const auto* row : view.rows())
        labels.push_back(QString::fromStdString(row->job().definition.label));
    return labels;
}

TEST(BackgroundMonitor, ScansAtOnceNeverTwiceAtATimeAndOnlyWhileStarted) {
    auto source = std::make_shared<FakeJobSource>();
    source->jobs = {job("a.service", 10, true, 5)};
    // A 40 ms interval lets about three ticks fall due within each 150 ms pause below.
    BackgroundMonitor monitor(source, std::chrono::milliseconds(40));
    EXPECT_TRUE(monitor.jobs().empty());

    source->hold();
    monitor.start();
    // start() has to return although the scan is held, which works only if the scan runs on
    // another thread.
    EXPECT_TRUE(monitor.scanning());
    EXPECT_TRUE(monitor.timerRunning());
    ASSERT_TRUE(waitUntil([&] { return source->scans == 1; }));
    // A refresh and several timer ticks during the long scan start nothing more.
    monitor.refresh();
    QElapsedTimer waited;
    waited.start();
    // Used as a pause: the 200 ms limit leaves room for the 150 ms condition, and the result does
    // not matter.
    waitUntil([&] { return waited.elapsed() > 150; }, std::chrono::milliseconds(200));
    EXPECT_EQ(source->scans, 1);
    source->release();
    ASSERT_TRUE(waitUntil([&] { return !monitor.jobs().empty(); }));
    EXPECT_TRUE(monitor.updatedAt().has_value());
    // Then the timer scans again.
    ASSERT_TRUE(waitUntil([&] { return source->scans >= 3; }));

    monitor.stop();
    EXPECT_FALSE(monitor.timerRunning());
    // A scan begun before stop() may still be finishing; the count is taken after it, or that scan
    // could be mistaken for a new one.
    waitUntil([&] { return !monitor.scanning(); });
    const int after = source->scans;
    waited.restart();
    waitUntil([&] { return waited.elapsed() > 150; }, std::chrono::milliseconds(200));
    EXPECT_EQ(source->scans, after);
}

TEST(BackgroundView, FiltersSearchesAndSaysWhenNothingMatches) {
    auto source = std::make_shared<FakeJobSource>();
    source->jobs = {
        job("sync.service", 10, true, 300),
        job("helper.service", 20, true, 100, JobOrigin::package("google-chrome-stable")),
        job("idle.service", std::nullopt, true), job("off.service", std::nullopt, false)};
    BackgroundMonitor monitor(source);
    BackgroundView view(monitor);
    monitor.refresh();
    ASSERT_TRUE(waitUntil([&] { return !monitor.jobs().empty(); }));

    struct Row {
        JobFilter filter;
        QString query;
        std::vector<QString> labels;
        QString empty;
    };
    // The filter and the query both have to hold: off.service exists, but running with off finds
    // nothing. CHROME finds helper.service through its package origin google-chrome-stable, not
    // its label, and regardless of case. The empty text names the filter in use.
    const Row rows[] = {
        {JobFilter::running, "", {"sync.service", "helper.service"}, ""},
        {JobFilter::loaded, "", {"sync.service", "helper.service", "idle.service"}, ""},
        {JobFilter::all, "", {"sync.service", "helper.service", "idle.service", "off.service"}, ""},
        {JobFilter::running, "CHROME", {"helper.service"}, ""},
        {JobFilter::all, "Sync", {"sync.service"}, ""},
        {JobFilter::all, "nothing", {}, "No all jobs match."},
        {JobFilter::running, "off", {}, "No running jobs match."},
    };
    for (const Row& row : rows) {
        view.setFilter(row.filter);
        view.setQuery(row.query);
        EXPECT_EQ(shownLabels(view), row.labels) << row.query.toStdString();
        EXPECT_EQ(view.emptyText(), row.empty) << row.query.toStdString();
    }
    // The summary counts all jobs, not the shown ones: the last row of the table shows none, yet
    // it says 2 of 4 and 300 + 100 = 400 MB.
    EXPECT_EQ(view.summaryText(), QStringLiteral("2 of 4 jobs running, holding 400 MB"));
}

TEST(BackgroundView, RescansShowNewFactsInTheSameRowsSoTheFocusStays) {
    auto source = std::make_shared<FakeJobSource>();
    source->jobs = {job("a.service", 10, true, 100), job("b.service", 20, true, 200),
                    job("c.service", 30, true, 300)};
    BackgroundMonitor monitor(source);
    BackgroundView view(monitor);
    view.setFilter(JobFilter::all);
    monitor.refresh();
    ASSERT_TRUE(waitUntil([&] { return view.rows().size() == 3; }));
    const auto before = view.rows();
    const QIcon revealIcon = before[0]->revealButton()->icon();

    // b changes its figures and stops; c goes away; d is new and comes first.
    source->jobs = {job("d.service", 40, true, 50), job("b.service", std::nullopt, true, 0),
                    job("a.service", 10, true, 120)};
    const int scans = source->scans;
    monitor.refresh();
    // Three rows were there before too, so the size alone would pass at once; d.service in first
    // place proves that the new result is shown.
    ASSERT_TRUE(waitUntil([&] {
        return source->scans > scans && view.rows().size() == 3 &&
               view.rows()[0]->job().definition.label == "d.service";
    }));
    const auto after = view.rows();
    EXPECT_EQ(shownLabels(view), (std::vector<QString>{"d.service", "b.service", "a.service"}));
    // Rows are matched by job, not by position: a.service moves from first to last and keeps its
    // widget.
    EXPECT_EQ(after[1], before[1]) << "b's row was made again";
    EXPECT_EQ(after[2], before[0]) << "a's row was made again";
    EXPECT_FALSE(after[1]->job().running());
    auto* memory = after[2]->findChild<QLabel*>(QStringLiteral("memory"));
    ASSERT_NE(memory, nullptr);
    EXPECT_TRUE(memory->text().startsWith(QStringLiteral("120"))) << memory->text().toStdString();
    // Every row shares the icons the style drew once.
    EXPECT_EQ(after[0]->revealButton()->icon().cacheKey(), revealIcon.cacheKey());
    // The buttons say which job they act on.
    EXPECT_EQ(after[1]->actionButton()->accessibleName(), QStringLiteral("Stop b.service"));
    EXPECT_EQ(after[1]->revealButton()->accessibleName(), QStringLiteral("Reveal b.service"));
}

TEST(BackgroundView, ClickingAColumnHeaderSortsByItAndAgainTheOtherWay) {
    auto source = std::make_shared<FakeJobSource>();
    // b.service has the least memory of the running jobs but the only zombies, so sorting by
    // Memory and by Zombies gives different orders.
    auto zombie = job("b.service", 20, true, 50);
    zombie.zombies = {21, 22};
    source->jobs = {job("c.service", 10, true, 300), zombie, job("a.service", 30, true, 100),
                    job("idle.service", std::nullopt, true)};
    BackgroundMonitor monitor(source);
    BackgroundView view(monitor);
    view.setFilter(JobFilter::loaded);
    monitor.refresh();
    ASSERT_TRUE(waitUntil([&] { return view.rows().size() == 4; }));
    auto header = [&](const char* name) {
        for (auto* b : view.findChildren<QToolButton*>()) {
            if (b->accessibleName() == QLatin1String(name)) return b;
        }
        // The cast gives both returns the same type, which the lambda's deduced return type needs.
        return static_cast<QToolButton*>(nullptr);
    };
    using L = std::vector<QString>;
    struct Row {
        const char* header;
        L labels;
        const char* description;
    };
    // The rows build on each other, as all clicks go to one view. The first click on Memory sorts
    // largest first and the second turns it round; Job, a text column, starts at A. Under Zombies
    // b.service leads with 2, and the other jobs, equal at none, follow in the source's order c,
    // a, idle.
    const Row rows[] = {
        {"Memory",
         {"c.service", "a.service", "b.service", "idle.service"},
         "Sorted, largest first"},
        {"Memory",
         {"idle.service", "b.service", "a.service", "c.service"},
         "Sorted, smallest first"},
        {"Job", {"a.service", "b.service", "c.service", "idle.service"}, "Sorted A to Z"},
        {"Job", {"idle.service", "c.service", "b.service", "a.service"}, "Sorted Z to A"},
        {"Zombies",
         {"b.service", "c.service", "a.service", "idle.service"},
         "Sorted, largest first"},
    };
    for (const Row& row : rows) {
        QToolButton* cell = header(row.header);
        ASSERT_NE(cell, nullptr) << row.header;
        cell->click();
        EXPECT_EQ(shownLabels(view), row.labels) << row.header;
        EXPECT_EQ(cell->accessibleDescription(), QLatin1String(row.description)) << row.header;
    }
    // The order holds across a rescan.
    const int scans = source->scans;
    monitor.refresh();
    ASSERT_TRUE(waitUntil([&] { return source->scans > scans; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(shownLabels(view), (L{"b.service", "c.service", "a.service", "idle.service"}));
}

TEST(BackgroundView, SaysWhyTheManagerIsSilentInsteadOfReadingForEver) {
    auto source = std::make_shared<FakeJobSource>();
    BackgroundMonitor monitor(source);
    BackgroundView view(monitor);
    EXPECT_EQ(view.summaryText(), QStringLiteral("Reading systemd"));
    source->jobs = {job("a.service", std::nullopt, false)};
    // A note comes along with a job list, not instead of it: the view shows the text unchanged and
    // still counts, here 0 of 1 running.
    source->note = "systemd cannot be reached: the unit files are listed as not loaded";
    monitor.refresh();
    ASSERT_TRUE(waitUntil([&] { return !monitor.jobs().empty(); }));
    auto* note = view.findChild<QLabel*>(QStringLiteral("backgroundNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text().toStdString(), *source->note);
    EXPECT_EQ(view.summaryText(), QStringLiteral("0 of 1 jobs running, holding 0 MB"));
}

// GCC 12 warns that the table's empty `refusal` may be read uninitialised once the rows' copies are
// inlined into the loop; every row's facts are value-initialised, so the warning is a false alarm.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
TEST(BackgroundRow, OffersTheButtonsTheJobAllows) {
    QTemporaryDir folder;
    const std::string logFile = folder.filePath(QStringLiteral("a.log")).toStdString();
    struct Row {
        const char* what;
        BackgroundJob job;
        // In the order the rows fill them: the refusal, whether there is a log file, whether there
        // is a journal.
        BackgroundRow::Facts facts;
        QString action;
        bool actionEnabled;
        QString memory;
        bool logEnabled;
    };
    auto refused = job("dbus.service", 30, true, 12, JobOrigin::operatingSystem("dbus"));
    auto withLog = job("logs.service", std::nullopt, false);
    withLog.definition.stdoutPath = logFile;
    auto disabledJob = job("off.service", std::nullopt, false);
    disabledJob.disabled = true;
    // The action follows the job's state: a loaded job offers Stop even when it is not running, an
    // unloaded one Disable, a disabled one Enable. A refusal keeps the wording Stop but greys the
    // button out. Memory reads - for the jobs without a pid, and either a log file or a journal is
    // enough for the log button.
    const Row rows[] = {
        {"loaded, not running",
         job("idle.service", std::nullopt, true),
         {},
         "Stop",
         true,
         "-",
         false},
        {"running with the journal",
         job("run.service", 10, true, 300),
         {std::nullopt, false, true},
         "Stop",
         true,
         "300 MB",
         true},
        {"refused", refused, {"Part of the system", false, true}, "Stop", false, "12 MB", true},
        {"a log file", withLog, {std::nullopt, true, false}, "Disable", true, "-", true},
        {"disabled", disabledJob, {}, "Enable", true, "-", false},
    };
    for (const Row& row : rows) {
        BackgroundRow widget(row.job, row.facts);
        EXPECT_EQ(widget.actionButton()->text(), row.action) << row.what;
        EXPECT_EQ(widget.actionButton()->isEnabled(), row.actionEnabled) << row.what;
        EXPECT_EQ(widget.findChild<QLabel*>(QStringLiteral("memory"))->text(), row.memory)
            << row.what;
        EXPECT_EQ(widget.logButton()->isEnabled(), row.logEnabled) << row.what;
        EXPECT_FALSE(widget.revealButton()->accessibleName().isEmpty());
        EXPECT_FALSE(widget.logButton()->accessibleName().isEmpty());
    }
    BackgroundRow refusedRow(refused, {"Part of the system", false, true});
    EXPECT_EQ(refusedRow.actionButton()->toolTip(), QStringLiteral("Part of the system"));
}
#pragma GCC diagnostic pop

// Puts a BackgroundPage on a runner and store of its own, with the fake source and scripted
// confirmation answers.
class PageTest : public ::testing::Test {
protected:
    PageTest() {
        TarnwickStore::Services s;
        s.log = std::make_shared<FakeSystemLog>();
        s.clock = std::make_shared<test::FakeClock>();
        store = std::make_unique<TarnwickStore>(std::move(s));
        store->requestRefresh = [this] { ++refreshes; };
        runner = std::make_unique<ActionRunner>(
            *store,
            ActionRunner::Services{ProcessTools::system(), nullptr, static_cast<Pid>(::getpid())});
        source->jobs = {job("sync.service", 10, true, 300)};
    }

    // choice is the index of the button pressed in the confirmation. The continuation runs at
    // once, inside the call; -1 stands for a dialog that is dismissed, where it never runs. No
    // message box is returned because no dialog is shown.
    std::unique_ptr<BackgroundPage> page(int choice) {
        auto confirm = [this, choice](DashboardConfirm kind, const std::string& title,
                                      const std::string& message,
                                      ConfirmSheet::Continuation then) -> QMessageBox* {
            asked.push_back({kind.caseName(), title, message});
            if (choice >= 0) then(choice, ActionCause{});
            return nullptr;
        };
        return std::make_unique<BackgroundPage>(*runner, source, confirm,
                                                BackgroundPage::Desktop{});
    }

    struct Asked {
        std::string_view kind;
        std::string title, message;
    };
    // Declared before runner, which is built on *store: members are destroyed in reverse, so the
    // store outlives the runner.
    std::unique_ptr<TarnwickStore> store;
    std::unique_ptr<ActionRunner> runner;
    std::shared_ptr<FakeJobSource> source = std::make_shared<FakeJobSource>();
    std::vector<Asked> asked;
    int refreshes = 0;
};

TEST_F(PageTest, StopAsksFirstThenStopsReportsAndRescans) {
    struct Row {
        int choice;
        JobActionResult answer;
        std::vector<std::pair<std::string, bool>> stops;
        QString status;
    };
    // An answer holds the ended pids, the disabled flag and an error. Choice 1 asks for stop and
    // disable, so the source gets true. One pid with the flag set reads "1 process ended, disabled
    // at login"; an error such as Cancelled replaces that report. With -1 the status stays empty.
    const Row rows[] = {
        {0,
         {{10}, false, std::nullopt},
         {{"sync.service", false}},
         "Stopped sync.service: 1 process ended"},
        {1,
         {{10}, true, std::nullopt},
         {{"sync.service", true}},
         "Stopped sync.service: 1 process ended, disabled at login"},
        {1, {{}, false, "Cancelled"}, {{"sync.service", true}}, "sync.service: Cancelled"},
        {-1, {}, {}, ""},
    };
    for (const Row& row : rows) {
        source->stops.clear();
        source->answer = row.answer;
        asked.clear();
        auto p = page(row.choice);
        const int scansBefore = source->scans;
        p->stop(source->jobs.front());
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].kind, "stopBackground");
        EXPECT_EQ(asked[0].title, "Stop \"sync.service\"?");
        if (row.choice < 0) {
            EXPECT_TRUE(p->view().statusText().isEmpty());
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return p->view().statusText() == row.status; }))
            << p->view().statusText().toStdString();
        EXPECT_EQ(source->stops, row.stops);
        EXPECT_TRUE(waitUntil([&] { return source->scans > scansBefore; }));
    }
    // The three confirmed rows each ask the store for a refresh, the cancelled stop included.
    EXPECT_GE(refreshes, 3);
}

// Two stops that take long hold neither the threads Qt paints with (its global pool) nor the
// button of another job; the button of a job being stopped waits until its stop is done.
TEST_F(PageTest, SlowStopsHoldOnlyTheirOwnButtons) {
    source->jobs = {job("a.service", 10, true), job("b.service", 11, true),
                    job("c.service", 12, true)};
    source->holdActions();
    auto p = page(0);
    p->show();
    ASSERT_TRUE(waitUntil([&] { return p->view().rows().size() == 3; }));
    // Looks the row up by label on each call, since a rescan may have replaced the rows; it gives
    // null when the job is not shown.
    auto button = [&](const std::string& label) -> QPushButton* {
        for (auto* row : p->view().rows())
            if (row->job().definition.label == label) return row->actionButton();
        return nullptr;
    };
    p->stop(source->jobs[0]);
    p->stop(source->jobs[1]);
    // Both stops are inside the source at once: the second did not have to wait for the first.
    ASSERT_TRUE(waitUntil([&] { return source->stopCount() == 2; }));
    EXPECT_FALSE(button("a.service")->isEnabled());
    EXPECT_FALSE(button("b.service")->isEnabled());
    EXPECT_TRUE(button("c.service")->isEnabled());
    std::atomic<bool> ran = false;
    // A task on the global pool can run only if the held stops have left it a thread.
    QThreadPool::globalInstance()->start([&] { ran = true; });
    EXPECT_TRUE(waitUntil([&] { return ran.load(); })) << "Qt's own threads are held";

    source->releaseActions();
    ASSERT_TRUE(waitUntil([&] { return button("a.service") && button("a.service")->isEnabled(); }));
    ASSERT_TRUE(waitUntil([&] { return button("b.service") && button("b.service")->isEnabled(); }));
    // Lets the runner's work end before the page and the fixture are torn down.
    runner->waitForDone();
}

TEST_F(PageTest, EnableAndDisableActAtOnceAndRefusedJobsAreLeftAlone) {
    auto p = page(0);
    auto off = job("off.service", std::nullopt, false);
    source->answer = {{}, true, std::nullopt};
    p->setDisabled(off, true);
    ASSERT_TRUE(waitUntil(
        [&] { return p->view().statusText() == QStringLiteral("off.service disabled at login"); }));
    EXPECT_TRUE(asked.empty());
    // The answer is changed only after the first status has shown, so the first call has taken its
    // own. The error decides the status even though the flag is still true.
    source->answer = {{}, true, "systemctl enable failed"};
    p->setDisabled(off, false);
    ASSERT_TRUE(waitUntil([&] {
        return p->view().statusText() == QStringLiteral("off.service: systemctl enable failed");
    }));

    // The page turns a refused job away before asking: no confirmation, no stop. The two
    // setDisabled calls counted below are the earlier ones for off.service.
    const auto refused = job("dbus.service", 3, true, 1, JobOrigin::operatingSystem("dbus"));
    p->stop(refused);
    p->setDisabled(refused, true);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(source->stops.empty());
    EXPECT_EQ(source->setDisableds.size(), 2u);
}

TEST_F(PageTest, TheLogButtonShowsTheJournalWhenThereIsNoLogFile) {
    source->journalKept = true;
    auto p = page(0);
    // The job has no log path, so the journal is used. The title is there at once, while the text
    // may come later and has to be waited for.
    p->openLog(source->jobs.front());
    ASSERT_NE(p->logWindow(), nullptr);
    EXPECT_EQ(p->logWindow()->windowTitle(), QStringLiteral("Journal of sync.service"));
    ASSERT_TRUE(waitUntil(
        [&] { return p->logWindow()->text() == QStringLiteral("journal of sync.service\n"); }));
}

TEST_F(PageTest, TheJournalWindowOpensCentredOnTheDashboard) {
    source->journalKept = true;
    auto p = page(0);
    // The page stands for the dashboard: a window away from the screen's corner.
    p->setGeometry(300, 200, 900, 600);
    p->show();
    p->openLog(source->jobs.front());
    ASSERT_NE(p->logWindow(), nullptr);
    ASSERT_TRUE(p->logWindow()->isVisible());
    // frameGeometry() includes the window frame on both sides of the comparison. The page's centre
    // is near (750, 500), from 300 + 450 and 200 + 300; manhattanLength() adds both offsets, so 5
    // across and 3 down would still pass.
    const QPoint centre = p->logWindow()->frameGeometry().center();
    const QPoint dashboard = p->frameGeometry().center();
    // Centred to a few pixels (the corner of the screen is hundreds away).
    EXPECT_LE((centre - dashboard).manhattanLength(), 8)
        << centre.x() << "," << centre.y() << " vs " << dashboard.x() << "," << dashboard.y();
}

}  // namespace
}  // namespace tarnwick
