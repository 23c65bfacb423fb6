/*
 * Drives the memory page through a running application: a typical test serves a made-up document,
 * opens the dashboard, presses buttons and reads the page's own parts back. Several tests serve
 * the pids of real helper processes, so that a press goes the whole way, from the confirmation
 * sheet to the signal and the result line. Results can come after the press has returned, so they
 * are awaited before they are compared. A few cases use a widget or a text function alone, without
 * the application.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <fstream>
#include <future>

#include "app/dashboard/action_row.h"
#include "app/dashboard/consumer_table.h"
#include "app/dashboard/dashboard_flows.h"
#include "app/dashboard/dashboard_header.h"
#include "app/dashboard/dashboard_window.h"
#include "app/dashboard/free_up_panel.h"
#include "app/dashboard/ledger_section.h"
#include "app/dashboard/memory_bar.h"
#include "app/dashboard/memory_page.h"
#include "app/dashboard/meter_row.h"
#include "app/dashboard/process_list.h"
#include "app/dashboard/ruler_legend.h"
#include "app/dashboard/welcome_card.h"
#include "app/qt_text.h"
#include "app/settings/settings_keys.h"
#include "support/app_harness.h"
#include "support/test_application.h"
#include "testing/helper_processes.h"
#include "testing/pid_reuse.h"

namespace tarnwick {
namespace {

// The running application's dashboard, opened on what the harness serves.
DashboardWindow& openDashboard(test::AppHarness& h) {
    // The setting has to be there before the window opens, or the welcome card could stand on the
    // page. The application is started once: with a dashboard already there, a second call just
    // opens it again.
    h.settings().defaults().setBool(keys::hasSeenWelcome, true);
    if (!h.app().dashboardIfCreated()) {
        EXPECT_TRUE(h.startAndWait());
    }
    h.app().openDashboard();
    QCoreApplication::processEvents();
    return *h.app().dashboardIfCreated();
}

QMessageBox* sheetOf(DashboardWindow& window) { return ConfirmSheet::attached(window); }

// Presses the sheet's button titled `title`.
void answer(DashboardWindow& window, const QString& title) {
    QMessageBox* box = sheetOf(window);
    // A failed ASSERT leaves this helper, not the test that called it, so the test goes on to its
    // own checks. The match is on the exact title, and the function returns straight after the
    // click because the click may close the box whose buttons are being walked.
    ASSERT_NE(box, nullptr) << "no confirmation shown";
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == title) {
            b->click();
            return;
        }
    }
    FAIL() << "no button " << title.toStdString();
}

// Rows are found by the title shown, which is not the label of the action: "Close heavy tabs in
// Google Chrome" is titled "Tabs in Google Chrome". Null when there is none.
ActionRow* actionRowTitled(MemoryPage& page, const QString& title) {
    for (ActionRow* row : page.panel()->rows())
        if (row->title() == title) return row;
    return nullptr;
}

// Looks only among the rows now in the table, so a group waiting behind "Show all" gives null just
// as an unknown one does.
ConsumerRow* consumerRowNamed(MemoryPage& page, const std::string& name) {
    for (ConsumerRow* row : page.table()->rows())
        if (row->group().displayName == name) return row;
    return nullptr;
}

// The page derives its texts from these figures. 12000 MB and 3072 MB of swap make 15072 MB, told
// as 14.7 GB; 4505.6 MB compressed is 4.4 GB; a load of 8.0 on 2 processors is 4.0 per core. The
// apps run from 1000 MB down to 910 MB, and the two browser groups are smaller than all of them.
test::Document richWarn() {
    test::Document d;
    d.level("Warn", "Swap is filling up").memory(12000, 16384, 3072, 60).pressureFree(20);
    d.json()["compressed_mb"] = 4505.6;
    d.json()["load_1m"] = 8.0;
    d.json()["ncpu"] = 2;
    for (int i = 0; i < 10; ++i) {
        d.consumer("App" + std::to_string(i), "app", 1000 - 10 * i, {1000 + i});
    }
    d.consumer("Google Chrome", "browser", 50, {2000, 2001});
    d.consumer("Google Chrome", "one_off_profile", 40, {3000}, "bot-7");
    d.action("Close one-off browser profile bot-7 (1 process, ~40 MB)", {3000}, 40, "quit", true);
    d.action("Quit App0 (1 process)", {1000}, 1000);
    d.action("Close heavy tabs in Google Chrome", {}, 0, "guide", false,
             std::string("Open the task manager"));
    return d;
}

// Upper and lower case do not matter to the query, and no match leaves the table empty. Clearing
// the filter brings back the short list of 11, not all 12 groups.
TEST(MemoryPage, TheFilterNarrowsTheTableToTheGroupsItNamesFromAllGroups) {
    test::AppHarness h;
    h.serve(richWarn());
    DashboardWindow& window = openDashboard(h);
    MemoryPage& page = *window.memoryPage();
    auto* filter = page.findChild<QLineEdit*>();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->accessibleName(), QStringLiteral("Filter"));
    struct Row {
        QString query;
        std::vector<std::string> names;
    };
    const Row rows[] = {
        // App9 is behind "Show all" in the short list; a query searches every group.
        {"app9", {"App9"}},
        {"CHROME", {"Google Chrome", "Google Chrome \u00B7 bot-7"}},
        {"nothing like it", {}},
    };
    for (const Row& row : rows) {
        filter->setText(row.query);
        std::vector<std::string> names;
        for (ConsumerRow* r : page.table()->rows()) names.push_back(r->group().displayName);
        EXPECT_EQ(names, row.names) << row.query.toStdString();
    }
    filter->clear();
    EXPECT_EQ(page.table()->rows().size(), 11u);
}

TEST(MemoryPage, ShowsWhatHoldsMemoryOnARichSnapshot) {
    test::AppHarness h;
    h.serve(richWarn());
    DashboardWindow& window = openDashboard(h);
    MemoryPage& page = *window.memoryPage();
    ASSERT_EQ(window.currentPage(), &page);

    EXPECT_EQ(page.header()->headline(), QStringLiteral("Swap is filling up"));
    EXPECT_EQ(page.header()->sentence(),
              QStringLiteral("Holding 14.7 GB on a 16.0 GB computer. 3.0 GB of it waits on the "
                             "disk."));
    QStringList values;
    for (auto* view : page.meters()->views()) values << view->value();
    EXPECT_EQ(values, (QStringList{"20% free", "3.0 GB", "4.4 GB", "4.0 per core"}));

    // The 12 groups add up to 9640 MB, more than the 12000 - 4505.6 = 7494.4 MB left beside the
    // compressor, so no rest remains to be drawn. The last four pieces are the smallest group and
    // then the three that belong to no group.
    std::vector<std::string> pieceIds;
    for (const auto& piece : page.bar()->pieces()) pieceIds.push_back(piece.id);
    EXPECT_EQ(pieceIds.front(), "App0|");
    // The consumers hold more than the uncompressed memory: scaled to fit, nothing "other".
    EXPECT_EQ(std::vector<std::string>(pieceIds.end() - 4, pieceIds.end()),
              (std::vector<std::string>{"Google Chrome|bot-7", "compressor", "free", "swap"}));
    std::vector<std::string> ticks;
    for (const auto& t : page.ruler()->ticks()) ticks.push_back(t.label);
    EXPECT_EQ(ticks, (std::vector<std::string>{"0", "4", "8", "12"}));
    EXPECT_EQ(page.ruler()->ramText(), QStringLiteral("16.0 GB RAM"));

    // Nine largest plus both browser groups; the tenth app waits behind "Show all".
    ConsumerTable& table = *page.table();
    EXPECT_EQ(table.rows().size(), 11u);
    // App9 holds 910 MB, far more than either browser group, and is still the one left out: the
    // browser groups have their place beside the nine largest.
    EXPECT_EQ(consumerRowNamed(page, "App9"), nullptr);
    EXPECT_EQ(table.showAllButton()->text(), QStringLiteral("Show all 12 apps"));
    table.showAllButton()->click();
    EXPECT_EQ(table.rows().size(), 12u);
    EXPECT_EQ(table.showAllButton()->text(), QStringLiteral("Show fewer"));
    EXPECT_EQ(consumerRowNamed(page, "Google Chrome \u00B7 bot-7")->secondLine(),
              QStringLiteral("leftover automation browser"));
    EXPECT_EQ(consumerRowNamed(page, "App0")->secondLine(), QStringLiteral("1 process"));
    // Named with its row; what it does is its description.
    EXPECT_EQ(consumerRowNamed(page, "App0")->trashButton()->accessibleName(),
              QStringLiteral("Delete App0"));
    EXPECT_EQ(consumerRowNamed(page, "App0")->trashButton()->accessibleDescription(),
              QStringLiteral("Delete: end every process of App0 at once so none can restart "
                             "the others"));

    FreeUpPanel& panel = *page.panel();
    EXPECT_EQ(panel.sections(), (QStringList{"Safe to close", "Your call", "By hand"}));
    // The one action marked safe is the leftover profile with 40 MB; the 1000 MB of App0 are the
    // person's to decide and are not added.
    EXPECT_EQ(panel.summary(),
              QStringLiteral("Closing everything marked safe gives back about 40 MB."));
    ActionRow* close = actionRowTitled(page, QStringLiteral("Google Chrome \u00B7 bot-7"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->button()->text(), QStringLiteral("Close"));
    EXPECT_EQ(close->subtitle(), QStringLiteral("Leftover browser, 1 process"));
    ActionRow* guide = actionRowTitled(page, QStringLiteral("Tabs in Google Chrome"));
    ASSERT_NE(guide, nullptr);
    // The name tells what the next press does, so it changes once the guide is open.
    EXPECT_EQ(guide->button()->accessibleName(),
              QStringLiteral("How to do it: Tabs in Google Chrome"));
    guide->button()->click();
    EXPECT_TRUE(guide->isOpen());
    EXPECT_EQ(guide->button()->accessibleName(),
              QStringLiteral("Hide how to do it: Tabs in Google Chrome"));
    // Opening a guide ends nothing, so there is no result yet.
    EXPECT_FALSE(panel.lastResult());

    // The Warn reading opened a stall that is still going on.
    EXPECT_FALSE(page.ledger()->showsEmptyState());
    EXPECT_EQ(page.ledger()->figureValues(), (QStringList{"1", "0", "0.0 GB", "In progress"}));
    ASSERT_EQ(page.ledger()->tableLines().size(), 1u);
    EXPECT_EQ(page.ledger()->tableLines()[0].mid(1),
              (QStringList{"60% swap", "No action taken", "0.0 GB", "Open"}));

    // Icon-only buttons are named by their help texts.
    QStringList names;
    for (auto* b : page.header()->findChildren<QToolButton*>()) names << b->accessibleName();
    EXPECT_TRUE(names.contains(QStringLiteral("Refresh now")));
    EXPECT_TRUE(names.contains(QStringLiteral("Settings")));
}

// A snapshot whose every text from outside is `name` (a consumer, a profile folder, an agent
// session, action labels and details, the headline and reasons).
test::Document namedEverywhere(const std::string& name) {
    // The sizes, pids and kinds stay the same from call to call, so two documents made here differ
    // in their texts alone.
    test::Document d;
    d.level("Warn", name + " is growing").memory(12000, 16384, 3072, 60).pressureFree(20);
    d.reasons({name + " holds most of the memory"});
    d.consumer(name, "app", 900, {1000});
    d.consumer("Google Chrome", "one_off_profile", 600, {3000}, name);
    d.session(name, {4000}, 4000);
    d.action("Close one-off browser profile " + name + " (1 process, ~600 MB)", {3000}, 600, "quit",
             true, name);
    d.action("Quit " + name, {1000}, 900);
    d.action("Empty " + name, {}, 0, "guide", false, "Delete " + name);
    return d;
}

// Widths are measured first with a five-letter name and must not grow with a long one. `spaced` is
// 12 times a text of 25 characters and can wrap at its spaces; `path` is 14 characters and then
// 286 times x, a run with no space to wrap at.
TEST(MemoryPage, TextsOfThreeHundredCharactersNeverWidenThePage) {
    const std::string spaced = [] {
        std::string s;
        while (s.size() < 300) s += "Verbose Application Name ";
        return s.substr(0, 300);
    }();
    const std::string path = "/home/someone/" + std::string(286, 'x');
    test::AppHarness h;
    h.serve(namedEverywhere("Slack"));
    DashboardWindow& window = openDashboard(h);
    MemoryPage& page = *window.memoryPage();
    auto* column = page.findChild<QScrollArea*>(QStringLiteral("mainColumn"));
    ASSERT_NE(column, nullptr);
    const int windowWidth = window.minimumSizeHint().width();
    const int columnWidth = column->widget()->minimumSizeHint().width();
    const int panelWidth = page.panel()->minimumSizeHint().width();
    for (const std::string& name : {spaced, path}) {
        h.serve(namedEverywhere(name));
        h.refreshAndWait();
        // The new headline proves that the page has taken in the long name; without this, old
        // widths could be measured and pass.
        ASSERT_EQ(page.header()->headline(), QString::fromStdString(name + " is growing"));
        for (ConsumerRow* row : page.table()->rows()) row->foldButton()->click();
        QCoreApplication::processEvents();
        EXPECT_LE(window.minimumSizeHint().width(), windowWidth) << name.substr(0, 20);
        EXPECT_LE(column->widget()->minimumSizeHint().width(), columnWidth) << name.substr(0, 20);
        EXPECT_LE(page.panel()->minimumSizeHint().width(), panelWidth) << name.substr(0, 20);
    }
}

TEST(MemoryPage, TheMainColumnFitsEveryWindowSizeWithoutScrollingSideways) {
    test::AppHarness h;
    test::Document d = richWarn();
    d.consumer("Chromium", "one_off_profile", 1946, {41210}, "playwright_chromiumdev_profile-x1");
    h.serve(d);
    // The welcome card has buttons to check too, so the setting is the opposite of what
    // openDashboard sets, and the application is started by hand here.
    h.settings().defaults().setBool(keys::hasSeenWelcome, false);
    ASSERT_TRUE(h.startAndWait());
    h.app().openDashboard();
    DashboardWindow& window = *h.app().dashboardIfCreated();
    MemoryPage& page = *window.memoryPage();
    auto* column = page.findChild<QScrollArea*>(QStringLiteral("mainColumn"));
    ASSERT_NE(column, nullptr);
    ASSERT_NE(page.welcomeCard(), nullptr);
    ConsumerRow* unfolded = page.table()->rows().front();
    unfolded->foldButton()->click();
    const QSize sizes[] = {{640, 440}, {800, 600}, {1024, 768}, {1280, 800}, {1920, 1080}};
    for (const QSize& size : sizes) {
        window.resize(size);
        // Laying out for the new size can post events of its own; the second round delivers them
        // before anything is measured.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        // A window is not made smaller than its minimum, and the checks below would then speak of
        // another size.
        ASSERT_EQ(window.size(), size) << at.toStdString();
        const int viewport = column->viewport()->width();
        EXPECT_FALSE(column->horizontalScrollBar()->isVisible()) << at.toStdString();
        EXPECT_LE(column->widget()->minimumSizeHint().width(), viewport) << at.toStdString();
        EXPECT_LE(column->widget()->width(), viewport) << at.toStdString();
        // Every button of the column stands inside what is shown of it.
        std::vector<QAbstractButton*> buttons;
        for (ConsumerRow* row : page.table()->rows()) {
            buttons.push_back(row->foldButton());
            buttons.push_back(row->trashButton());
        }
        for (auto* b : unfolded->processList()->findChildren<QPushButton*>()) buttons.push_back(b);
        for (auto* b : page.welcomeCard()->findChildren<QPushButton*>()) buttons.push_back(b);
        for (QAbstractButton* b : buttons) {
            // Hidden buttons have no place to check. The others are mapped into the viewport, and
            // just their left and right edges count, since the column may scroll down.
            if (!b->isVisibleTo(column->widget())) continue;
            const QRect r(b->mapTo(column->viewport(), QPoint(0, 0)), b->size());
            EXPECT_GE(r.left(), 0) << at.toStdString() << " " << b->accessibleName().toStdString();
            EXPECT_LE(r.right(), viewport)
                << at.toStdString() << " " << b->accessibleName().toStdString();
        }
    }
}

// The width with a short text is the limit, and the same incident with a text of over 300
// characters may not exceed it.
TEST(LedgerSection, ALongClosedTextGivesUpWidth) {
    LedgerSection section;
    LedgerSummary summary;
    summary.stallsCaught = 1;
    StallIncident incident;
    incident.start = 786000000;
    LedgerAction action;
    action.label = "Quit Slack";
    incident.actions.push_back(action);
    summary.latestIncidents.push_back(incident);
    section.setSummary(summary);
    const int width = section.minimumSizeHint().width();
    summary.latestIncidents.front().actions.front().label =
        "Close one-off browser profile /home/someone/" + std::string(270, 'x');
    section.setSummary(summary);
    ASSERT_EQ(section.tableLines().size(), 1u);
    // The third cell still holds a run of the x's, so the width is saved in the layout and not by
    // dropping the text.
    EXPECT_NE(section.tableLines().front().at(2).indexOf(QStringLiteral("xxxxxxxxxx")), -1);
    EXPECT_LE(section.minimumSizeHint().width(), width);
}

// A run without spaces gets break points once it is longer than 24 characters: after each slash,
// and after every 12 characters without one. The first text has 27 characters but no word over 9,
// and the second is one run of exactly 24, so both stay as they are. In the path of 31, the folder
// name breaks after "a-rather-lon", 12 characters; the 30 letters a become 12, 12 and 6.
TEST(WrappingLabel, LongRunsGetChancesToBreakAndTheTextAsGivenStaysItsName) {
    // A zero-width space: a line may break there, and nothing is drawn.
    const QString zw(QChar(0x200B));
    const struct {
        QString text;
        QString shown;
    } rows[] = {
        {QStringLiteral("Ended 2 processes in helper"),
         QStringLiteral("Ended 2 processes in helper")},
        {QStringLiteral("exactly-twenty-four-char"), QStringLiteral("exactly-twenty-four-char")},
        {QStringLiteral("/home/me/a-rather-long-folder/x"),
         QStringLiteral("/") + zw + QStringLiteral("home/") + zw + QStringLiteral("me/") + zw +
             QStringLiteral("a-rather-lon") + zw + QStringLiteral("g-folder/") + zw +
             QStringLiteral("x")},
        {QStringLiteral("Close ") + QString(30, QLatin1Char('a')),
         QStringLiteral("Close ") + QString(12, QLatin1Char('a')) + zw +
             QString(12, QLatin1Char('a')) + zw + QString(6, QLatin1Char('a'))},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(breakableText(row.text), row.shown) << row.text.toStdString();
        WrappingLabel label;
        label.setFullText(row.text);
        // The label shows the text with the added break points, but gives back, and tells screen
        // readers, the text without them. Plain text keeps a name that looks like markup from
        // being drawn as markup.
        EXPECT_EQ(label.fullText(), row.text);
        EXPECT_EQ(label.accessibleName(), row.text);
        EXPECT_EQ(label.textFormat(), Qt::PlainText);
    }
}

TEST(MemoryPage, HoveringARowDimsWhatItDoesNotHold) {
    test::AppHarness h;
    h.serve(richWarn());
    DashboardWindow& window = openDashboard(h);
    MemoryPage& page = *window.memoryPage();
    // These are the pids of the Google Chrome group. The one-off profile has another pid, 3000, so
    // it is dimmed although it is the same browser.
    h.store().setHoveredPids({2000, 2001});
    QCoreApplication::processEvents();
    for (ConsumerRow* row : page.table()->rows())
        EXPECT_EQ(row->isDimmed(), row->group().displayName != "Google Chrome")
            << row->group().displayName;
    // The pieces for compressor, free memory and swap belong to no group and are dimmed with the
    // rest.
    const auto opacities = page.bar()->targetOpacities();
    for (std::size_t i = 0; i < opacities.size(); ++i) {
        const bool chrome = page.bar()->pieces()[i].id == "Google Chrome|";
        EXPECT_EQ(opacities[i], chrome ? 1.0 : MemoryBar::kDimmedOpacity)
            << page.bar()->pieces()[i].id;
    }
    // This action carries no pids, so it cannot be matched by the hovered ones; its link to the
    // browser has to come from elsewhere.
    EXPECT_TRUE(actionRowTitled(page, QStringLiteral("Tabs in Google Chrome"))->isHighlighted());
    window.close();
    EXPECT_TRUE(h.store().hoveredPids().empty()) << "closing clears the hover";
}

TEST(MemoryPage, ErrorLoadingAndBackgroundPages) {
    test::AppHarness h;
    h.settings().defaults().setBool(keys::hasSeenWelcome, true);
    // An engine that writes to stderr and exits with 1 gives no snapshot, and the error page takes
    // the place of the memory page.
    h.useEngine(h.engines().script("echo broken >&2; exit 1"));
    ASSERT_TRUE(h.startAndWait());
    h.app().openDashboard();
    DashboardWindow& window = *h.app().dashboardIfCreated();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.currentPage()->objectName(), QStringLiteral("errorPage"));
    const int before = h.fanOuts();
    for (auto* b : window.currentPage()->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Try again")) b->click();
    }
    EXPECT_TRUE(h.waitForFanOuts(1)) << "Try again asks for a refresh";
    EXPECT_GT(h.fanOuts(), before);

    window.showPage(DashboardPage::background);
    EXPECT_EQ(window.currentPage()->objectName(), QStringLiteral("backgroundPlaceholder"))
        << "without a job source the page says there is nothing to list";
    // Asking for the memory page again leads back to the error page, since there is still nothing
    // to show.
    window.showPage(DashboardPage::memory);
    EXPECT_EQ(window.currentPage()->objectName(), QStringLiteral("errorPage"));
}

TEST(MemoryPage, CloseOnASafeActionEndsItsHelpersAndRecordsIt) {
    testing::HelperProcesses helpers;
    const Pid first = helpers.start({});
    const Pid second = helpers.start({});
    test::AppHarness h;
    for (Pid p : {first, second}) h.signals().allow(p);
    test::Document d;
    d.level("Warn", "Tight")
        .consumer("Google Chrome", "one_off_profile", 300, {first, second}, "bot-3");
    d.action("Close one-off browser profile bot-3 (2 processes)", {first, second}, 300, "quit",
             true);
    h.serve(d);
    DashboardWindow& window = openDashboard(h);
    MemoryPage& page = *window.memoryPage();
    ActionRow* row = actionRowTitled(page, QStringLiteral("Google Chrome \u00B7 bot-3"));
    ASSERT_NE(row, nullptr);
    row->button()->click();
    ASSERT_NE(sheetOf(window), nullptr);
    EXPECT_EQ(sheetOf(window)->text(), QStringLiteral("Close bot-3?"));
    // The row can still be pressed while the sheet is open; the second press must not add another
    // sheet.
    row->button()->click();
    EXPECT_EQ(window.findChildren<QMessageBox*>().size(), 1u) << "one confirmation at a time";
    answer(window, QStringLiteral("Close"));

    EXPECT_TRUE(helpers.waitForTermRecord(first, 5));
    EXPECT_TRUE(helpers.waitForTermRecord(second, 5));
    // The helpers' own records do not show that the page has heard of the outcome, so the result
    // is awaited too.
    ASSERT_TRUE(test::waitUntil([&] { return page.panel()->lastResult().has_value(); }));
    EXPECT_EQ(page.panel()->lastResult(),
              QStringLiteral("Google Chrome \u00B7 bot-3: 2 of 2 processes asked to quit"));
    ASSERT_FALSE(h.store().activityActions().empty());
    EXPECT_EQ(h.store().activityActions().front().label,
              "Close one-off browser profile bot-3 (2 processes)");
    EXPECT_EQ(h.store().activityActions().front().cause->trigger,
              ActionCause::Trigger::sheetButton);
    // The loop checks just the lines that match, and would pass with none; the flag makes a
    // missing line a failure. value() with a default lets lines without these keys go by.
    bool traced = false;
    for (const auto& line : h.traceLines()) {
        if (line.value("event", "") == "end" && line.value("path", "") == "perform") {
            traced = true;
            EXPECT_EQ(line["source"], "dashboard");
            EXPECT_EQ(line["signaled"], (nlohmann::json{first, second}));
        }
    }
    EXPECT_TRUE(traced);
    const int before = h.fanOuts();
    EXPECT_TRUE(h.waitForFanOuts(1)) << "a refresh follows the close";
    EXPECT_GT(h.fanOuts(), before);
}

TEST(ConsumerTable, UnfoldedRowsListRealProcessesAndEndThem) {
    testing::HelperProcesses helpers;
    const Pid first = helpers.start({});
    const Pid second = helpers.start({});
    test::AppHarness h;
    for (Pid p : {first, second}) h.signals().allow(p);
    test::Document d;
    d.level("Ok", "Fine").consumer("helper", "app", 20, {first, second});
    // A kept profile stands beside the helper group: its delete button is disabled and its tooltip
    // says why.
    d.consumer("Chrome", "kept_profile", 10, {second + 100000}, "Work");
    h.serve(d);
    DashboardWindow& window = openDashboard(h);
    MemoryPage& page = *window.memoryPage();
    ConsumerRow* kept = consumerRowNamed(page, "Chrome \u00B7 Work");
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->trashButton()->isEnabled());
    EXPECT_EQ(kept->trashButton()->toolTip(),
              QStringLiteral("Protected: kept profile in Settings"));

    ConsumerRow* row = consumerRowNamed(page, "helper");
    ASSERT_NE(row, nullptr);
    row->foldButton()->click();
    // Named with its row, and saying what a press does now.
    EXPECT_EQ(row->foldButton()->accessibleName(), QStringLiteral("Hide processes of helper"));
    EXPECT_EQ(row->foldButton()->accessibleDescription(), QStringLiteral("Hide processes"));
    // Unfolding starts a fetch, and the rows are there once it is done. They are filed under the
    // group's id: name, bar and detail, here with an empty detail.
    ASSERT_TRUE(test::waitUntil([&] { return page.table()->processRows().count("helper|"); }));
    std::set<Pid> listed;
    for (const auto& r : page.table()->processRows().at("helper|")) listed.insert(r.pid);
    EXPECT_EQ(listed, (std::set<Pid>{first, second}));

    QPushButton* quitAll = row->processList()->findChild<QPushButton*>(QStringLiteral("quitAll"));
    ASSERT_NE(quitAll, nullptr);
    EXPECT_EQ(quitAll->text(), QStringLiteral("Quit all 2"));
    quitAll->click();
    ASSERT_NE(sheetOf(window), nullptr);
    EXPECT_EQ(sheetOf(window)->text(), QStringLiteral("End 2 processes in \"helper\"?"));
    answer(window, QStringLiteral("End process"));
    EXPECT_TRUE(helpers.waitForTermRecord(first, 5));
    EXPECT_TRUE(helpers.waitForTermRecord(second, 5));
    ASSERT_TRUE(test::waitUntil([&] { return page.panel()->lastResult().has_value(); }));
    EXPECT_EQ(page.panel()->lastResult(), QStringLiteral("Ended 2 processes in helper"));
    EXPECT_EQ(h.store().activityActions().front().label, "helper");
}

TEST(ConsumerTable, AZombieIsShownAsEndedNeverOfferedEndAndNotCountedInQuitAll) {
    testing::HelperProcesses helpers;
    const auto zombieFile = helpers.dir() / "zombie";
    // The helper gets a path and writes there the pid of a child that has ended without being
    // waited for. Such a child stays in the process table as long as its parent lives and does not
    // collect it, so the parent must keep running until the list has been read.
    const Pid parent = helpers.start({{"ZOMBIE", zombieFile.string()}});
    const Pid other = helpers.start({});
    std::ifstream in(zombieFile);
    Pid zombie = 0;
    ASSERT_TRUE(in >> zombie) << "the helper made no zombie";
    test::AppHarness h;
    for (Pid p : {parent, other, zombie}) h.signals().allow(p);
    test::Document d;
    d.level("Ok", "Fine").consumer("helper", "app", 20, {parent, zombie, other});
    h.serve(d);
    DashboardWindow& window = openDashboard(h);
    MemoryPage& page = *window.memoryPage();
    ConsumerRow* row = consumerRowNamed(page, "helper");
    ASSERT_NE(row, nullptr);
    row->foldButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return page.table()->processRows().count("helper|"); }));
    const auto& rows = page.table()->processRows().at("helper|");
    const auto listed =
        std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.pid == zombie; });
    ASSERT_NE(listed, rows.end());
    EXPECT_TRUE(listed->ended);

    QPushButton* quitAll = row->processList()->findChild<QPushButton*>(QStringLiteral("quitAll"));
    ASSERT_NE(quitAll, nullptr);
    // Three processes are listed but 2 can be ended, and this button, the End buttons and the
    // sheet have to agree on that number.
    EXPECT_EQ(quitAll->text(), QStringLiteral("Quit all 2"));
    int endButtons = 0;
    for (auto* b : row->processList()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("End")) ++endButtons;
    EXPECT_EQ(endButtons, 2);
    bool saysEnded = false;
    for (auto* label : row->processList()->findChildren<QLabel*>())
        saysEnded = saysEnded || label->text() == ProcessList::endedText();
    EXPECT_TRUE(saysEnded);

    quitAll->click();
    ASSERT_NE(sheetOf(window), nullptr);
    EXPECT_EQ(sheetOf(window)->text(), QStringLiteral("End 2 processes in \"helper\"?"));
    answer(window, QStringLiteral("End process"));
    EXPECT_TRUE(helpers.waitForTermRecord(parent, 5));
    EXPECT_TRUE(helpers.waitForTermRecord(other, 5));
    ASSERT_TRUE(test::waitUntil([&] { return page.panel()->lastResult().has_value(); }));
    EXPECT_EQ(page.panel()->lastResult(), QStringLiteral("Ended 2 processes in helper"));
}

TEST(ConsumerTable, AFoldDuringAFetchDropsItsAnswer) {
    test::AppHarness h;
    test::Document d;
    d.level("Ok", "Fine").consumer("slow", "app", 20, {4242});
    h.serve(d);
    ASSERT_TRUE(h.startAndWait());
    // The fetch waits on this until the test lets it go, which fixes the order: unfold, fold,
    // answer. The table has to run the fetch on another thread, since the wait would otherwise
    // hold up the very thread that calls set_value. The future is shared because the function
    // holding it has to be copyable and the second fetch waits on it again.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ProcessFetch fetch = [released](const std::vector<Pid>& pids, const PidSet&) {
        released.wait();
        ProcessFetchResult r;
        for (Pid p : pids) r.rows.push_back(ProcessRow{p, 1, 5, 0, "0:01", "slow", "slow"});
        return r;
    };
    ConsumerTable table(h.store(), fetch, {});
    table.refresh();
    // Unfolds the row and starts the fetch; the same call below folds it again while the answer is
    // still out.
    table.toggle("slow|");
    EXPECT_EQ(table.pendingFetches(), 1);
    table.toggle("slow|");
    release.set_value();
    ASSERT_TRUE(test::waitUntil([&] { return table.pendingFetches() == 0; }));
    EXPECT_FALSE(table.processRows().count("slow|")) << "the folded row's answer is dropped";

    // The future is already set, so this fetch does not wait. Unfolding asks anew rather than
    // using the answer that was dropped.
    table.toggle("slow|");
    ASSERT_TRUE(test::waitUntil([&] { return table.pendingFetches() == 0; }));
    ASSERT_EQ(table.processRows().at("slow|").size(), 1u);
    EXPECT_EQ(table.processRows().at("slow|").front().pid, 4242);
}

TEST(ConsumerTable, StoppingAnIdleSessionActsAtOnceABusyOneAsksFirst) {
    testing::HelperProcesses helpers;
    // DEPTH 1 gives this helper one child, so the idle session has 2 processes, as the result line
    // says.
    const Pid idle = helpers.start({{"DEPTH", "1"}}, 2);
    const Pid busy = helpers.start({});
    test::AppHarness h;
    std::vector<Pid> idlePids;
    // start() returned just the pid of the first process, so its child is found by its parent.
    for (const auto& [pid, parent] : helpers.members()) {
        h.signals().allow(pid);
        if (pid == idle || parent == idle) idlePids.push_back(pid);
    }
    test::Document d;
    d.level("Ok", "Fine");
    auto session = [](const std::string& name, std::vector<Pid> pids, Pid root,
                      const std::string& detail) {
        return nlohmann::json{{"name", name}, {"kind", "agent_session"}, {"mb", 50},
                              {"pids", pids}, {"root_pid", root},        {"detail", detail}};
    };
    d.json()["consumers"].push_back(session("idle-one", idlePids, idle, "claude \u00B7 idle"));
    d.json()["consumers"].push_back(session("busy-one", {busy}, busy, "claude \u00B7 busy"));
    h.serve(d);
    DashboardWindow& window = openDashboard(h);
    MemoryPage& page = *window.memoryPage();
    // Both sessions are gathered in one row, and each gets its own Stop button once the row is
    // unfolded.
    ConsumerRow* row = consumerRowNamed(page, "Claude Code");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->secondLine(), QStringLiteral("2 sessions"));
    row->foldButton()->click();
    QCoreApplication::processEvents();
    // Looked up afresh at each use, since a refresh draws the session lines again and pointers
    // kept from before could be dangling.
    auto stopButtons = [&] {
        std::vector<QPushButton*> out;
        for (auto* b : row->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Stop") && b->isVisibleTo(row)) out.push_back(b);
        return out;
    };
    ASSERT_EQ(stopButtons().size(), 2u);
    stopButtons()[0]->click();  // sessions in snapshot order: "idle-one" first
    EXPECT_EQ(sheetOf(window), nullptr) << "an idle session stops without asking";
    ASSERT_TRUE(test::waitUntil([&] { return page.panel()->lastResult().has_value(); }));
    EXPECT_EQ(page.panel()->lastResult(), QStringLiteral("Stopped idle-one and 2 processes"));
    EXPECT_TRUE(testing::HelperProcesses::isRunning(busy));

    // The stop asked for a refresh, which draws the session lines again.
    ASSERT_TRUE(test::waitUntil([&] { return stopButtons().size() == 2u; }));
    // The document served has not changed, so idle-one is still listed and busy-one is still the
    // second button.
    stopButtons()[1]->click();
    ASSERT_NE(sheetOf(window), nullptr);
    EXPECT_EQ(sheetOf(window)->text(), QStringLiteral("Stop busy session busy-one?"));
    answer(window, QStringLiteral("Stop session"));
    // The result of the first stop is still there, so having a value proves nothing; the text
    // itself is awaited.
    ASSERT_TRUE(test::waitUntil([&] {
        return page.panel()->lastResult() == QStringLiteral("Stopped busy-one and 1 process");
    }));
    EXPECT_FALSE(testing::HelperProcesses::isRunning(busy));
}

// A confirmation acts on the processes as they were when its button was pressed: a pid that
// ended while the sheet was open, and that another process took before the answer, is never
// signalled, even though the refresh in between lists the newcomer under the same name.
TEST(ConsumerTable, APidReusedWhileTheSheetIsOpenIsNeverSignalled) {
    // Used here to read the start times of real processes. A pid together with its start time
    // tells one process from a later one with the same pid.
    auto real = makeSignalSender();
    struct Door {
        const char* name;
        std::function<nlohmann::json(Pid)> consumer;       // the row that lists the pid
        std::function<QPushButton*(ConsumerRow&)> button;  // the one that opens the sheet
        const char* answer;
    };
    auto visibleButton = [](ConsumerRow& row, const QString& text) -> QPushButton* {
        for (auto* b : row.findChildren<QPushButton*>())
            if (b->text() == text && b->isVisibleTo(&row)) return b;
        return nullptr;
    };
    const std::vector<Door> doors = {
        {"End process",
         [](Pid pid) {
             return nlohmann::json{
                 {"name", "helper"}, {"kind", "app"}, {"mb", 20}, {"pids", {pid}}};
         },
         [&](ConsumerRow& row) { return visibleButton(row, QStringLiteral("End")); },
         "End process"},
        {"Stop session",
         [](Pid pid) {
             return nlohmann::json{{"name", "busy-one"}, {"kind", "agent_session"},
                                   {"mb", 50},           {"pids", {pid}},
                                   {"root_pid", pid},    {"detail", "claude \u00B7 busy"}};
         },
         [&](ConsumerRow& row) { return visibleButton(row, QStringLiteral("Stop")); },
         "Stop session"},
    };
    for (const auto& door : doors) {
        SCOPED_TRACE(door.name);
        testing::HelperProcesses first;
        testing::HelperProcesses second;
        const Pid pid = first.start({});
        const auto listedStart = real->startTime(pid);
        ASSERT_TRUE(listedStart);
        test::AppHarness h;
        // The pid is allowed, and the newcomer has the same one, so it is not the harness that
        // would hold a wrong signal back.
        h.signals().allow(pid);
        auto serveListing = [&](StartTime start) {
            test::Document d;
            d.level("Ok", "Fine").starts({{pid, start}});
            d.json()["consumers"].push_back(door.consumer(pid));
            h.serve(d);
        };
        serveListing(*listedStart);
        DashboardWindow& window = openDashboard(h);
        MemoryPage& page = *window.memoryPage();
        ASSERT_EQ(page.table()->rows().size(), 1u);
        ConsumerRow& row = *page.table()->rows().front();
        row.foldButton()->click();
        ASSERT_TRUE(test::waitUntil([&] { return door.button(row) != nullptr; }));
        door.button(row)->click();
        ASSERT_NE(sheetOf(window), nullptr);

        // Puts a process of `second` at the same pid. Where this cannot be done the whole test is
        // skipped, since GTEST_SKIP returns from it.
        if (!testing::retakePid(pid, second, {}, 1))
            GTEST_SKIP() << "pid reuse cannot be forced here (needs root)";
        const auto newcomerStart = real->startTime(pid);
        ASSERT_TRUE(newcomerStart);
        // Equal start times would make the two indistinguishable, and the test would show nothing.
        ASSERT_NE(*newcomerStart, *listedStart);
        // The latest reading now vouches for the newcomer. A check against that reading would let
        // the signal through; one against the listing at the time of the press does not.
        serveListing(*newcomerStart);
        h.refreshAndWait();

        answer(window, QString::fromLatin1(door.answer));
        // A result is shown even though nothing was signalled, so the wait ends either way.
        ASSERT_TRUE(test::waitUntil([&] { return page.panel()->lastResult().has_value(); }));
        EXPECT_TRUE(second.settled(pid, 5)) << "the newcomer was signalled";
        EXPECT_TRUE(second.termOrder().empty());
        EXPECT_TRUE(testing::HelperProcesses::isRunning(pid));
    }
}

}  // namespace
}  // namespace tarnwick

namespace tarnwick {
namespace {

// Pid 12 is both kept and protected, and the kept text wins; 13 is neither and can be ended. Tab
// sizes are added up: 700, 400 and 100 make 1200 MB, which divided by 1024 is 1.17 and shown as
// 1.2 GB. The last table shows that a list with nothing left out, 5 of 5, has no text for the
// button.
TEST(ProcessList, ButtonTextsAndProtection) {
    const PidSet kept{10, 12};
    const PidSet protectedPids{11, 12};
    const std::vector<std::pair<Pid, QString>> helps = {
        {10, QStringLiteral("Protected: kept profile in Settings")},
        {11, QStringLiteral("Protected: Pellmark needs this process")},
        {12, QStringLiteral("Protected: kept profile in Settings")},
        {13, QStringLiteral("End this process")},
    };
    for (const auto& [pid, help] : helps)
        EXPECT_EQ(ProcessList::endHelp(pid, protectedPids, kept), help) << pid;

    auto tab = [](Pid pid, double mb) { return ProcessRow{pid, 1, mb, 0, "", "chrome", "chrome"}; };
    EXPECT_EQ(ProcessList::endTabsText({tab(1, 300)}),
              QStringLiteral("End 1 heaviest tab \u00B7 300 MB"));
    EXPECT_EQ(ProcessList::endTabsText({tab(1, 700), tab(2, 400), tab(3, 100)}),
              QStringLiteral("End 3 heaviest tabs \u00B7 1.2 GB"));

    const std::vector<std::tuple<bool, std::size_t, std::size_t, QString>> showAll = {
        {false, 9, 11, QStringLiteral("Show all 11 apps")},
        {true, 11, 11, QStringLiteral("Show fewer")},
        {false, 5, 5, QString()},
    };
    for (const auto& [all, shown, total, text] : showAll)
        EXPECT_EQ(ConsumerTable::showAllText(all, shown, total), text);
}

}  // namespace
}  // namespace tarnwick
