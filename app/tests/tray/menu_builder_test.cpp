/*
 * Builds the tray menu in its full, loading and missing-engine forms and compares what it shows
 * and triggers with fixed expectations. Engine content starts as a test::Document, decode turns it
 * into a snapshot, and the builder combines that with a MenuState and MenuHandlers into a QMenu
 * the test owns. Text checks flatten the menu with menuText, which writes a separator as "---" and
 * puts an information row's style in brackets. Other checks walk the QActions for tool tips,
 * properties, widths and handler calls. The autopilot entry sits at index 1 in each form, and some
 * tests rely on that position.
 */
#include "app/tray/menu_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/settings/user_defaults.h"
#include "core/snapshot/snapshot_decoder.h"
#include "support/menu_text.h"
#include "support/snapshot_documents.h"

namespace tarnwick {
namespace {

using test::menuText;

// The clock is fixed so that pause times compare the same on each run. The version and updater
// title reappear word for word in kTail, so a change here needs the same change there. The
// autopilot mode keeps its default, which the expected lists read as "Off".
MenuState baseState() {
    MenuState state;
    state.now = WallTime(std::chrono::seconds(1'800'000'000));
    state.version = QStringLiteral("0.3.4");
    state.updaterTitle = QStringLiteral("Updates are configured in release builds");
    return state;
}

// The closing rows of the full menu, shared by the rich and the empty case. It opens with its own
// separator, so an expected list must stop at its last content row and not add one.
const QStringList kTail = {
    QStringLiteral("---"),
    QStringLiteral("Refresh now (Ctrl+R)"),
    QStringLiteral("Settings\u2026 (Ctrl+,)"),
    QStringLiteral("Launch at Login"),
    QStringLiteral("Open project on GitHub"),
    QStringLiteral("---"),
    QStringLiteral("About Pellmark"),
    QStringLiteral("Updates are configured in release builds [disabled]"),
    QStringLiteral("[secondary] Pellmark 0.3.4"),
    QStringLiteral("Quit Pellmark (Ctrl+Q)"),
};

TEST(MenuBuilder, TheFullMenuReadsOutARichSnapshot) {
    const auto snapshot = decode(test::Document()
                                     .level("Warn", "Memory is getting tight")
                                     .memory(12288, 16384, 512, 12.345)
                                     .pressureFree(31)
                                     .reasons({"Swap is in use", "Chrome holds 4 GB"})
                                     .breakdown({"Chrome: 4.0 GB", "Slack: 900 MB"})
                                     .action("Close tabs in Chrome", {}, 0, "guide", false,
                                             "Open the task manager\n\nSort by memory")
                                     .action("Quit Slack (3 processes)", {100, 101, 102}, 900,
                                             "quit", false, "Slack is idle\nsecond line")
                                     .action("Stop node", {200}, 300));
    // These two figures feed the "This week" row: 1536 MB / 1024 gives "1.5 GB freed" beside "2
    // stalls caught". The empty-snapshot test leaves both alone and expects no such row.
    MenuState state = baseState();
    state.stallsCaught = 2;
    state.measuredFreedMB = 1536;
    state.launchAtLogin = true;
    const auto menu = buildFullMenu(snapshot, state, {});

    QStringList expected = {
        QStringLiteral("Open Dashboard\u2026 (Ctrl+D)"),
        QStringLiteral("> Autopilot: Off"),
        QStringLiteral("---"),
        QStringLiteral("[bold] Memory is getting tight"),
        QStringLiteral("[secondary] This week: 2 stalls caught, 1.5 GB freed"),
        QStringLiteral("[plain] RAM 12.0/16.0 GB \u00B7 Swap 12.3% \u00B7 Pressure free 31%"),
        QStringLiteral("---"),
        QStringLiteral("[plain] \u2022 Swap is in use"),
        QStringLiteral("[plain] \u2022 Chrome holds 4 GB"),
        QStringLiteral("---"),
        QStringLiteral("[bold] What's using memory:"),
        QStringLiteral("[secondary] \u00B7 Chrome: 4.0 GB"),
        QStringLiteral("[secondary] \u00B7 Slack: 900 MB"),
        QStringLiteral("---"),
        QStringLiteral("[bold] What to do:"),
        QStringLiteral("[plain] Close tabs in Chrome"),
        QStringLiteral("[secondary] Open the task manager"),
        QStringLiteral("[secondary] Sort by memory"),
        QStringLiteral("---"),
        QStringLiteral("[bold] Quit to free memory:"),
        QStringLiteral("Quit Slack (3 processes)"),
        QStringLiteral("[secondary] Slack is idle"),
        QStringLiteral("Stop node"),
    };
    expected += kTail;
    // The row is found by its text, so it must stay in kTail under exactly this title: indexOf
    // gives -1 for a missing row, which is no valid index.
    expected[expected.indexOf(QStringLiteral("Launch at Login"))] =
        QStringLiteral("Launch at Login [checked]");
    EXPECT_EQ(menuText(*menu), expected);

    const auto actions = menu->actions();
    const auto slack = std::find_if(actions.begin(), actions.end(), [](QAction* a) {
        return a->text() == QStringLiteral("Quit Slack (3 processes)");
    });
    ASSERT_NE(slack, actions.end());
    EXPECT_TRUE((*slack)->isEnabled());
    // The tool tip keeps the whole detail, including the second line that got no row of its own,
    // then a blank line and the confirmation text. The process count comes from the three pids and
    // the megabytes from the 900 given to the action.
    EXPECT_EQ((*slack)->toolTip(),
              QStringLiteral(
                  "Slack is idle\nsecond line\n\nOpens a confirmation in the dashboard. Quits 3 "
                  "processes and frees ~900 MB only when you choose Close or Force quit."));
    const auto node = std::find_if(actions.begin(), actions.end(), [](QAction* a) {
        return a->text() == QStringLiteral("Stop node");
    });
    // Without a detail the tip starts straight at the confirmation text, with no blank lines ahead
    // of it, and a single pid gives the singular "1 process".
    EXPECT_EQ((*node)->toolTip(),
              QStringLiteral("Opens a confirmation in the dashboard. Quits 1 process and "
                             "frees ~300 MB only when you choose Close or Force quit."));
    for (QAction* a : actions) {
        if (a->property(kInfoStyleProperty).isValid()) {
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString() << ": a tray greys out disabled";
        }
    }
}

// Sections without content vanish together with their separators, so the tail follows the figures
// directly. An empty headline still keeps its bold row, and a missing pressure value drops that
// part of the figures line instead of showing a zero. The 8.0/16.0 GB are the document's own
// defaults, since no memory is set here.
TEST(MenuBuilder, AnEmptySnapshotGivesTheShortMenu) {
    const auto snapshot = decode(test::Document().level("Ok", "").pressureFree(std::nullopt));
    const auto menu = buildFullMenu(snapshot, baseState(), {});
    QStringList expected = {
        QStringLiteral("Open Dashboard\u2026 (Ctrl+D)"),
        QStringLiteral("> Autopilot: Off"),
        QStringLiteral("---"),
        QStringLiteral("[bold] "),
        QStringLiteral("[plain] RAM 8.0/16.0 GB \u00B7 Swap 0.0%"),
    };
    expected += kTail;
    EXPECT_EQ(menuText(*menu), expected);
}

// The "Quit to free memory:" heading exists to set closable actions apart from guides. With no
// guide present they move up under "What to do:" and the second heading is left out.
TEST(MenuBuilder, ClosableActionsWithoutGuidesFollowWhatToDoDirectly) {
    const std::string longDetail(120, 'x');
    // The detail of "Quit A" begins with two line breaks, so its row must come from the first line
    // with text, not from the first line. The detail of "Quit B" sits exactly on the length limit.
    const auto snapshot =
        decode(test::Document()
                   .action("Quit A", {10}, 100, "quit", false, "\n\nfirst real line\nmore")
                   .action("Quit B", {11, 12}, 200, "quit", false, longDetail));
    const QStringList lines = menuText(*buildFullMenu(snapshot, baseState(), {}));
    const auto at = lines.indexOf(QStringLiteral("[bold] What to do:"));
    // Stops here when the heading is missing, because at would be -1 and mid(0, 4) would compare
    // the top of the menu instead.
    ASSERT_GE(at, 0);
    // Four rows are taken so that the separator right after "Quit B" shows that its detail left no
    // row behind.
    EXPECT_EQ(lines.mid(at + 1, 4),
              (QStringList{QStringLiteral("Quit A"), QStringLiteral("[secondary] first real line"),
                           QStringLiteral("Quit B"), QStringLiteral("---")}))
        << "a detail of 120 characters or more gets no line";
    EXPECT_FALSE(lines.contains(QStringLiteral("[bold] Quit to free memory:")));
}

TEST(MenuBuilder, LongInformationWrapsOntoMoreLines) {
    // The run of 400 letters has no space to break at, so wrapping at spaces alone would leave one
    // row far too wide. The short words before it give an ordinary break as well.
    const auto snapshot =
        decode(test::Document().reasons({"short words " + std::string(400, 'w')}));
    const auto menu = buildFullMenu(snapshot, baseState(), {});
    int continuations = 0;
    for (QAction* a : menu->actions()) {
        if (!a->property(kInfoStyleProperty).isValid()) continue;
        EXPECT_TRUE(a->isEnabled());
        // Measured with the row's own font, since bold and secondary rows need not have the same
        // letter widths.
        EXPECT_LE(QFontMetrics(a->font()).horizontalAdvance(a->text()), kInfoWrapWidth);
        if (a->property(kInfoContinuationProperty).toBool()) ++continuations;
    }
    // How many rows result depends on the fonts of the machine, so just the presence of a
    // continuation is checked.
    EXPECT_GE(continuations, 1);
}

// Both short menus have endings of their own instead of kTail. The missing-engine menu offers a
// refresh and shows the reason it was given, while the loading menu has no refresh.
TEST(MenuBuilder, LoadingAndMissingEngineMenus) {
    EXPECT_EQ(
        menuText(*buildLoadingMenu(baseState(), {})),
        (QStringList{QStringLiteral("Open Dashboard\u2026 (Ctrl+D)"),
                     QStringLiteral("> Autopilot: Off"), QStringLiteral("---"),
                     QStringLiteral("[plain] Loading\u2026"), QStringLiteral("---"),
                     QStringLiteral("Settings\u2026 (Ctrl+,)"), QStringLiteral("About Pellmark"),
                     QStringLiteral("Quit Pellmark (Ctrl+Q)")}));
    const QString reason = QStringLiteral(
        "Expected an embedded engine, a path from TARNWICK_ENGINE, or tarnwick on PATH.");
    EXPECT_EQ(
        menuText(*buildMissingMenu(reason, baseState(), {})),
        (QStringList{QStringLiteral("Open Dashboard\u2026 (Ctrl+D)"),
                     QStringLiteral("> Autopilot: Off"), QStringLiteral("---"),
                     QStringLiteral("[bold] tarnwick engine not found"),
                     QStringLiteral("[plain] ") + reason, QStringLiteral("---"),
                     QStringLiteral("Refresh now (Ctrl+R)"), QStringLiteral("---"),
                     QStringLiteral("Settings\u2026 (Ctrl+,)"), QStringLiteral("About Pellmark"),
                     QStringLiteral("---"), QStringLiteral("Quit Pellmark (Ctrl+Q)")}));
}

TEST(MenuBuilder, TheAutopilotSubmenuFollowsModeAndPause) {
    const WallTime now = baseState().now;
    const WallTime inAnHour = now + std::chrono::hours(1);
    // Taken from the function under test, so the rows check where the title appears and not how
    // the time is written. Its wording is checked through the prefix at the end.
    const QString paused = pausedUntilTitle(inAnHour);
    struct Row {
        AutopilotMode mode;
        std::optional<WallTime> pause;
        QString entry;
        QStringList submenu;
    };
    // Off ignores a pause that is still running and offers no pause item. A pause that ended one
    // second before now counts as no pause: the entry names the mode again and the submenu offers
    // a new one. A running pause replaces both the entry's title and the pause item.
    const std::vector<Row> rows = {
        {AutopilotMode::off,
         inAnHour,
         QStringLiteral("Autopilot: Off"),
         {QStringLiteral("Off [checked]"), QStringLiteral("Ask first"),
          QStringLiteral("Automatic")}},
        {AutopilotMode::askFirst,
         std::nullopt,
         QStringLiteral("Autopilot: Ask first"),
         {QStringLiteral("Off"), QStringLiteral("Ask first [checked]"), QStringLiteral("Automatic"),
          QStringLiteral("---"), QStringLiteral("Pause for 1 hour")}},
        {AutopilotMode::automatic,
         inAnHour,
         paused,
         {QStringLiteral("Off"), QStringLiteral("Ask first"), QStringLiteral("Automatic [checked]"),
          QStringLiteral("---"), paused}},
        {AutopilotMode::automatic,
         now - std::chrono::seconds(1),
         QStringLiteral("Autopilot: Automatic"),
         {QStringLiteral("Off"), QStringLiteral("Ask first"), QStringLiteral("Automatic [checked]"),
          QStringLiteral("---"), QStringLiteral("Pause for 1 hour")}},
    };
    for (const auto& row : rows) {
        MenuState state = baseState();
        state.autopilotMode = row.mode;
        state.autopilotPausedUntil = row.pause;
        const auto menu = buildLoadingMenu(state, {});
        QAction* entry = menu->actions().at(1);
        EXPECT_EQ(entry->text(), row.entry);
        ASSERT_NE(entry->menu(), nullptr);
        EXPECT_EQ(menuText(*entry->menu()), row.submenu) << row.entry.toStdString();
    }
    EXPECT_TRUE(paused.startsWith(QStringLiteral("Paused until ")));
}

TEST(MenuBuilder, CommandsReachTheirHandlers) {
    std::vector<std::string> calls;
    MenuHandlers h;
    h.refresh = [&] { calls.push_back("refresh"); };
    h.actionClicked = [&](const OfferedAction& a) {
        // Looking up pid 42 shows that the handler receives the process start values from the
        // snapshot along with the action, not just the label and pids.
        calls.push_back("action " + a.action.label + " started " + std::to_string(a.starts.at(42)));
    };
    h.selectAutopilotMode = [&](AutopilotMode m) {
        calls.push_back("mode " + std::string(storedText(m)));
    };
    const auto snapshot = decode(test::Document().action("Quit X", {42}, 10).starts({{42, 4200}}));
    const auto menu = buildFullMenu(snapshot, baseState(), h);
    // QAction::text() holds the bare title, so "Refresh now" matches here although menuText shows
    // it with its shortcut.
    for (QAction* a : menu->actions()) {
        if (a->text() == QStringLiteral("Quit X") || a->text() == QStringLiteral("Refresh now"))
            a->trigger();
    }
    // Index 2 of the submenu is "Automatic", after "Off" and "Ask first". It is triggered after
    // the loop, which is why the mode call comes last in the expected order; "Quit X" precedes the
    // refresh because actions stand above the tail.
    menu->actions().at(1)->menu()->actions().at(2)->trigger();
    EXPECT_EQ(calls, (std::vector<std::string>{"action Quit X started 4200", "refresh",
                                               "mode automatic"}));
}

TEST(MenuBuilder, EveryInformationLineOpensTheDashboard) {
    int opened = 0;
    MenuHandlers h;
    h.openDashboard = [&] { ++opened; };
    const auto snapshot = decode(test::Document().level("Warn", "Swap is filling up"));
    struct Row {
        const char* menu;
        std::unique_ptr<QMenu> built;
    };
    Row rows[] = {{"full", buildFullMenu(snapshot, baseState(), h)},
                  {"loading", buildLoadingMenu(baseState(), h)},
                  {"missing", buildMissingMenu(QStringLiteral("no engine"), baseState(), h)}};
    for (Row& row : rows) {
        int lines = 0;
        // Reset for each menu so that its clicks are compared with its own number of information
        // rows.
        opened = 0;
        for (QAction* a : row.built->actions()) {
            if (!a->property(kInfoStyleProperty).isValid()) continue;
            ++lines;
            EXPECT_TRUE(a->isEnabled()) << row.menu << ": " << a->text().toStdString();
            a->trigger();
        }
        // Without this a menu with no information rows would pass the next check with 0 equal to
        // 0.
        EXPECT_GE(lines, 1) << row.menu;
        EXPECT_EQ(opened, lines) << row.menu << ": each line opens the dashboard once";
    }
}

// Each list is cut at 50 rows and followed by one row with the remainder: 30000 reasons leave
// 29950, 120 closable actions leave 70, and 70 guide steps leave 20. The entries are written into
// the decoded snapshot directly, so these lengths reach the builder whatever the decoder does with
// long lists.
TEST(MenuBuilder, AHugeSnapshotListsAtMostFiftyOfEachAndSummarisesTheRest) {
    EngineSnapshot snapshot = decode(test::Document().level("Critical", "Memory is nearly gone"));
    for (int i = 0; i < 30000; ++i) {
        snapshot.advice.reasons.push_back("reason " + std::to_string(i));
    }
    // The breakdown is optional and needs a value before the loop can append through it; the
    // guide's detail below is set to an empty string for the same reason.
    snapshot.advice.breakdown = std::vector<std::string>{};
    for (int i = 0; i < 30000; ++i) {
        snapshot.advice.breakdown->push_back("consumer " + std::to_string(i) + ": 1 MB");
    }
    for (int i = 0; i < 120; ++i) {
        EngineAction closable;
        closable.label = "Quit app " + std::to_string(i);
        closable.pids = {static_cast<Pid>(1000 + i)};
        closable.reclaim_mb = 10;
        snapshot.advice.actions.push_back(closable);
    }
    EngineAction guide;
    guide.label = "Read this";
    guide.kind = "guide";
    guide.detail = std::string();
    // The last step also ends in a line break, and the empty piece after it must not count, or the
    // remainder would read 21 instead of 20.
    for (int i = 0; i < 70; ++i) *guide.detail += "step " + std::to_string(i) + "\n";
    snapshot.advice.actions.push_back(guide);
    snapshot.advice.headline = std::string(100000, 'h');

    const auto menu = buildFullMenu(snapshot, baseState(), {});
    const QStringList lines = menuText(*menu);
    // Counts by prefix, so a summary row such as "and 29950 more" is not taken for one of the
    // listed entries.
    const auto count = [&](const QString& prefix) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const QString& line) { return line.startsWith(prefix); });
    };
    EXPECT_EQ(count(QStringLiteral("[plain] \u2022 reason ")), 50);
    EXPECT_TRUE(lines.contains(QStringLiteral("[plain] and 29950 more")));
    EXPECT_EQ(count(QStringLiteral("[secondary] \u00B7 consumer ")), 50);
    EXPECT_TRUE(lines.contains(QStringLiteral("[secondary] and 29950 more")));
    EXPECT_EQ(count(QStringLiteral("Quit app ")), 50);
    EXPECT_TRUE(lines.contains(QStringLiteral("[plain] and 70 more")));
    EXPECT_EQ(count(QStringLiteral("[secondary] step ")), 50);
    EXPECT_TRUE(lines.contains(QStringLiteral("[secondary] and 20 more")));
    // The headline is cut, not wrapped onto thousands of lines.
    EXPECT_EQ(count(QStringLiteral("[bold] hhh")), 1);
    // Four capped lists give about 200 rows, and headings, summaries, separators and the tail add
    // a few dozen, so 400 leaves room for small layout changes but not for an uncapped list.
    EXPECT_LT(menu->actions().size(), 400);
}

}  // namespace
}  // namespace tarnwick
