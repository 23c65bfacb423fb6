// The settings window as a person uses it: opened from the menu or the dashboard's gear, its
// controls pressed and typed into, and the results read back from the real settings file, the
// real autostart entry, the status item and the closed-tab archive.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "app/app_version.h"
#include "app/dashboard/dashboard_window.h"
#include "app/platform/linux/xdg_autostart.h"
#include "app/settings/activity_tab.h"
#include "app/settings/automation_tab.h"
#include "app/settings/qsettings_store.h"
#include "app/settings/settings_view.h"
#include "app/settings/tab_cleanup_section.h"
#include "core/tabs/closed_tab_archive.h"
#include "core/tabs/tab_sweeper.h"
#include "support/app_harness.h"
#include "support/menu_text.h"
#include "support/test_application.h"
#include "testing/helper_processes.h"

namespace tarnwick {
namespace {

using test::AppHarness;
using test::Document;

// Drives the running application's settings widgets with simulated mouse and key events, then
// compares what they show with what was stored. The fixture serves one engine snapshot and starts
// the application before a test body runs; all but the archive test then open the window through
// openFromMenu. Widgets are found by accessible name and only while visible, so a pane has to be
// selected before its controls can be looked up. Stored values are parsed again from the file at
// each check, so a change held only in memory does not pass.
template <typename T = QWidget>
T* named(QWidget* root, const QString& name) {
    for (T* widget : root->findChildren<T*>()) {
        // isVisibleTo asks whether the widget would show if `root` were shown, so controls on a
        // tab page that is not current are passed over. The first match wins, and null means
        // missing or hidden alike.
        if (widget->accessibleName() == name && widget->isVisibleTo(root)) return widget;
    }
    return nullptr;
}

// Same filter as named, but keeps the matches in findChildren order, which the archive test uses
// as the row order.
template <typename T = QWidget>
QList<T*> allNamed(QWidget* root, const QString& name) {
    QList<T*> out;
    for (T* widget : root->findChildren<T*>()) {
        if (widget->accessibleName() == name && widget->isVisibleTo(root)) out.append(widget);
    }
    return out;
}

// Sees QLabel texts only: the caption of a check box or the title of a group box is not in the
// list. The list is a copy, so it has to be taken again after the window changes.
QStringList labelTexts(QWidget* root) {
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root)) out.append(label->text());
    }
    return out;
}

// A click where a person would click: on a check box's or radio button's mark, in the middle of
// a push button.
void press(QAbstractButton* button) {
    // A fatal assertion leaves only this function. The calling test records the failure and goes
    // on, without a click on null.
    ASSERT_NE(button, nullptr);
    // A check box or radio button can be stretched wider than its mark and caption, and a click in
    // the empty part may not toggle it. Hence the fixed spot near the left edge: at a height of 20
    // the click lands on (8, 10).
    const bool marked = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
    const QPoint at = marked ? QPoint(8, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
}

// Types `text` into `editor` key by key, a line break as the Return key.
void type(QWidget* editor, const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Return goes before each line but the first, so no break is added at the end. "a\n\nb" splits
    // into "a", "" and "b": Return is pressed twice in a row and the empty part types nothing.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, lines[i]);
    }
}

// Reads the file anew on each call. Text that does not parse gives an empty object, and a missing
// key then yields the default passed to toBool. That is why checks for a stored false pass `true`
// as the default: without it, a key that was never written would look like false.
QJsonObject settingsFile(AppHarness& h) {
    return QJsonDocument::fromJson(h.settings().fileText()).object();
}

// googletest makes a new fixture object for each test, so the harness, its temporary folder and
// its settings start afresh and no choice made in one test reaches the next.
class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.settings().defaults().setBool(QStringLiteral("hasSeenWelcome"), true);
        // Has to come before the start, because the first refresh already runs the engine. The
        // numbers return in the checks below: 31 free becomes "69%" in the tray (100 - 31), and
        // the Chromium and Brave entries become rows on the Protection tab.
        h.serve(Document()
                    .level("Warn", "Memory is getting tight")
                    .pressureFree(31)
                    .consumer("Google Chrome", "browser", 5324, {2001})
                    .consumer("Chromium", "one_off_profile", 1946, {41210},
                              "playwright_chromiumdev_profile-x1")
                    .consumer("Brave Browser", "agent_profile", 800, {41300}, "agent-work"));
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // completed first refresh.
        ASSERT_TRUE(h.startAndWait());
    }

    // Opens the window the way the menu's "Settings…" does.
    SettingsView* openFromMenu() {
        // Goes through the status item's own menu rather than calling openSettings, so the menu
        // entry is tested too. If no action carries that text nothing is triggered, and the result
        // is null unless the window was made earlier.
        QMenu* menu = test::shownMenu(*h.app().statusItem());
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Settings\u2026")) action->trigger();
        }
        return h.app().settingsIfCreated();
    }

    AppHarness h;
};

// Follows a single window object through both ways in. The pointer from the first opening is
// compared with the one after the gear was pressed, which shows that closing neither destroys the
// window nor resets its tab.
TEST_F(SettingsWindowTest, TheMenuAndTheDashboardsGearOpenOneWindowThatOpensOnGeneral) {
    EXPECT_EQ(h.app().settingsIfCreated(), nullptr) << "created on first use only";
    SettingsView* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(window->size(), QSize(680, 480));
    EXPECT_EQ(window->selectedPane(), SettingsView::general);
    QStringList tabs;
    for (int i = 0; i < window->tabs()->count(); ++i) tabs << window->tabs()->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"General", "Protection", "Automation", "Activity"}));
    EXPECT_TRUE(labelTexts(window).contains(QStringLiteral("Pellmark ") + appVersion()));

    // Closing only hides it; the dashboard's gear brings the same window back, on the same tab.
    window->setSelectedPane(SettingsView::activity);
    window->close();
    EXPECT_FALSE(window->isVisible());
    h.app().openDashboard();
    DashboardWindow* dashboard = h.app().dashboardIfCreated();
    ASSERT_NE(dashboard, nullptr);
    // The gear: an icon-only button known by its help text.
    QAbstractButton* gear = nullptr;
    // The button has no text to search by, so its tool tip is compared. If nothing matches, `gear`
    // stays null and press reports it.
    for (auto* button : dashboard->findChildren<QAbstractButton*>()) {
        if (button->toolTip() == QStringLiteral("Settings (Ctrl+,)")) gear = button;
    }
    press(gear);
    EXPECT_EQ(h.app().settingsIfCreated(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->selectedPane(), SettingsView::activity);
}

// Each press is followed at once by a look at the file, with no event loop in between, so a choice
// has to be written while the click is being handled.
TEST_F(SettingsWindowTest, GeneralTabWritesEachChoiceAndTheTrayFollows) {
    SettingsView* window = openFromMenu();
    ASSERT_NE(window, nullptr);

    // Notifications off greys out "Only when critical" and keeps its value.
    auto* criticalOnly = named<QCheckBox>(window, QStringLiteral("Only when critical"));
    press(criticalOnly);
    EXPECT_TRUE(settingsFile(h).value("criticalNotificationsOnly").toBool());
    press(named<QCheckBox>(window, QStringLiteral("Notifications")));
    EXPECT_FALSE(settingsFile(h).value("notificationsEnabled").toBool(true));
    EXPECT_FALSE(criticalOnly->isEnabled());
    EXPECT_TRUE(criticalOnly->isChecked());
    EXPECT_TRUE(settingsFile(h).value("criticalNotificationsOnly").toBool());
    press(named<QCheckBox>(window, QStringLiteral("Notifications")));
    EXPECT_TRUE(criticalOnly->isEnabled());

    // What the tray shows changes the icon's title at once, without waiting for a refresh.
    auto* picker = named<QGroupBox>(window, QStringLiteral("System tray shows"));
    ASSERT_NE(picker, nullptr);
    QStringList choices;
    // Collects the captions in child order, so the comparison fixes the order of the choices as
    // well as their wording.
    for (auto* choice : picker->findChildren<QRadioButton*>()) choices << choice->text();
    EXPECT_EQ(choices, (QStringList{"Memory used", "Spilled to disk", "Icon only"}));
    EXPECT_TRUE(named<QRadioButton>(picker, QStringLiteral("Memory used"))->isChecked());
    // The snapshot has 31 percent free, so the title shows the other 69 after the dot.
    EXPECT_EQ(h.app().statusItem()->look().title(), QStringLiteral("\u25CF 69%"));
    // Taken before the press: an unchanged count afterwards shows that the new title came from the
    // setting and not from another refresh.
    const int fanOuts = h.fanOuts();
    press(named<QRadioButton>(picker, QStringLiteral("Icon only")));
    EXPECT_EQ(settingsFile(h).value("menuBarDisplay").toString(), QStringLiteral("iconOnly"));
    // Trimmed because a title without text still ends in the space that follows the dot.
    EXPECT_EQ(h.app().statusItem()->look().title().trimmed(), QStringLiteral("\u25CF"));
    EXPECT_EQ(h.fanOuts(), fanOuts);

    EXPECT_TRUE(
        labelTexts(window).contains(QStringLiteral("Updates are configured in release builds.")));
}

TEST_F(SettingsWindowTest, LaunchAtLoginIsTheAutostartEntryReadBackEveryTime) {
    // Uses the same config folder and program path as the harness gives the application, so both
    // work on one entry file and the test can change it from outside.
    XdgAutostart autostart(h.folder() + QStringLiteral("/config"),
                           QStringLiteral("/opt/pellmark/bin/Tarnwick"));
    // setEnabled gives a result that tests false when the switch worked, so this asserts success.
    // The entry must exist before the window is made, for the box to start out checked.
    ASSERT_FALSE(autostart.setEnabled(true));
    SettingsView* window = openFromMenu();
    auto* toggle = named<QCheckBox>(window, QStringLiteral("Launch at login"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isChecked());

    press(toggle);
    EXPECT_FALSE(QFile::exists(autostart.entryPath()));
    EXPECT_FALSE(toggle->isChecked());
    press(toggle);
    EXPECT_TRUE(QFile::exists(autostart.entryPath()));
    EXPECT_TRUE(toggle->isChecked());

    // Removed behind the window's back: the next time the window comes forward it says so.
    QFile::remove(autostart.entryPath());
    // Closing and opening again is what makes the window look at the entry once more; the box is
    // not expected to notice the removal by itself.
    window->close();
    h.app().openSettings();
    EXPECT_FALSE(toggle->isChecked());
    // Switched from the menu while the window is open: the window follows.
    h.app().toggleLaunchAtLogin();
    EXPECT_TRUE(toggle->isChecked());

    // A failed switch (the config folder is a file) leaves the real state on show and a log line.
    QFile::remove(autostart.entryPath());
    // Brings the box back in step with the removed entry, so that the press below is an attempt to
    // switch on.
    h.app().openSettings();
    ASSERT_FALSE(toggle->isChecked());
    // The folder has to go first, since a file cannot be created under a name that a folder holds.
    // With a plain file called "autostart" in its place, no entry can be written beneath it.
    QDir(h.folder() + QStringLiteral("/config/autostart")).removeRecursively();
    QFile blocker(h.folder() + QStringLiteral("/config/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The click itself checks the box. It can only be unchecked again afterwards if the window
    // reads the real state back after the failure.
    press(toggle);
    EXPECT_FALSE(toggle->isChecked());
    bool logged = false;
    for (const auto& line : h.log().lines()) {
        // find returning 0 means the line starts with this text; the reason after the colon is
        // left open.
        logged |= line.text.find("[tarnwick] launch-at-login toggle failed: ") == 0;
    }
    EXPECT_TRUE(logged);
}

// The kept names can be changed in the text field, by a profile's check box or in the settings
// directly, and the test checks that the views agree after each.
TEST_F(SettingsWindowTest, ProtectionTabKeepsDetectedAndTypedProfiles) {
    SettingsView* window = openFromMenu();
    window->setSelectedPane(SettingsView::protection);
    // Searching from the current page keeps labels and controls outside it from matching.
    QWidget* tab = window->tabs()->currentWidget();
    EXPECT_TRUE(labelTexts(tab).contains(QStringLiteral("Brave \u00b7 800 MB")));
    // 1946 MB is shown in GB with one decimal, while the 800 MB above stays in MB.
    EXPECT_TRUE(labelTexts(tab).contains(QStringLiteral("Chromium \u00b7 1.9 GB")));
    // The heading may be a label or the title of a group box, and labelTexts does not see the
    // latter, so two group boxes are accepted as well.
    EXPECT_TRUE(labelTexts(tab).contains(QStringLiteral("Browser profiles on this computer")) ||
                tab->findChildren<QGroupBox*>().size() >= 2);

    auto* editor = named<QPlainTextEdit>(
        tab, QStringLiteral("Kept browser profile folder names, one per line"));
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    // Four typed lines become two stored names: the spaces around a name are cut and lines left
    // empty are dropped, while spaces inside a name stay.
    type(editor, QStringLiteral("  first profile  \n\n   agent-work "));
    EXPECT_EQ(settingsFile(h).value("keptProfileNames").toVariant().toStringList(),
              (QStringList{"first profile", "agent-work"}));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("  first profile  \n\n   agent-work "))
        << "what is typed stays as typed";

    // The detected profile's toggle follows the typed name; turning it off removes every copy.
    auto* agentToggle = named<QCheckBox>(tab, QStringLiteral("agent-work"));
    ASSERT_NE(agentToggle, nullptr);
    EXPECT_TRUE(agentToggle->isChecked());
    // Stores the name twice, which the check box alone would not do. Switching it off must leave
    // only "first profile", and the editor is then refilled from the stored list.
    h.app().settings().setKeptProfileNames({"agent-work", "first profile", "agent-work"});
    press(agentToggle);
    EXPECT_EQ(settingsFile(h).value("keptProfileNames").toVariant().toStringList(),
              (QStringList{"first profile"}));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("first profile"));

    auto* oneOff = named<QCheckBox>(tab, QStringLiteral("playwright_chromiumdev_profile-x1"));
    // Switching on adds the name at the end and leaves the names before it in their order.
    press(oneOff);
    EXPECT_EQ(settingsFile(h).value("keptProfileNames").toVariant().toStringList(),
              (QStringList{"first profile", "playwright_chromiumdev_profile-x1"}));

    // Without profiles running, the tab says so.
    h.serve(Document().level("Ok", "Fine"));
    h.refreshAndWait();
    // Waits for the label instead of checking at once, so the tab may be redrawn a little after
    // the fan-out.
    EXPECT_TRUE(test::waitUntil([&] {
        return labelTexts(tab).contains(
            QStringLiteral("No automation browser profiles are running right now."));
    }));
}

// Covers a fresh start with tab cleanup off, where its controls are shown but cannot be used.
TEST_F(SettingsWindowTest, AutomationTabChoosesTheModeAndShowsTabCleanupAsLinuxAllows) {
    SettingsView* window = openFromMenu();
    window->setSelectedPane(SettingsView::automation);
    QWidget* tab = window->tabs()->currentWidget();
    EXPECT_TRUE(named<QRadioButton>(tab, QStringLiteral("Off"))->isChecked());
    press(named<QRadioButton>(tab, QStringLiteral("Ask first")));
    EXPECT_EQ(settingsFile(h).value("autopilotMode").toString(), QStringLiteral("askFirst"));
    // Changes the mode from outside the window, as opposed to the press above, so the radio
    // buttons have to follow the application.
    h.app().selectAutopilotMode(AutopilotMode::automatic);
    EXPECT_TRUE(named<QRadioButton>(tab, QStringLiteral("Automatic"))->isChecked());

    // Tabs can't be read here: the running browser says so, never "Not running", and the switch
    // is off and explains itself.
    EXPECT_TRUE(
        labelTexts(tab).contains(QStringLiteral("Google Chrome: Tabs can't be read on Linux")));
    for (const QString& text : labelTexts(tab))
        EXPECT_FALSE(text.contains("Not running")) << text.toStdString();
    auto* cleanup = named<QCheckBox>(tab, QStringLiteral("Close tabs I have not looked at"));
    ASSERT_NE(cleanup, nullptr);
    EXPECT_FALSE(cleanup->isEnabled());
    EXPECT_FALSE(named<QComboBox>(tab, QStringLiteral("After"))->isEnabled());
    // Null here means that the button is not shown; named does not tell hidden from never made.
    EXPECT_EQ(named<QPushButton>(tab, QStringLiteral("Open Automation Settings")), nullptr);
}

// With cleanup already on, its options can be edited even though tabs cannot be read, and this is
// the only way to reach them here.
TEST_F(SettingsWindowTest, TabCleanupOptionsAreStoredWhenSwitchedOnFromAnEarlierRun) {
    // Comes before the window is made, so the Automation tab is built with the switch already on.
    h.app().tabSweeper().setEnabled(true);
    SettingsView* window = openFromMenu();
    window->setSelectedPane(SettingsView::automation);
    QWidget* tab = window->tabs()->currentWidget();
    auto* cleanup = named<QCheckBox>(tab, QStringLiteral("Close tabs I have not looked at"));
    EXPECT_TRUE(cleanup->isEnabled()) << "a switch that is on can be turned off";
    auto* after = named<QComboBox>(tab, QStringLiteral("After"));
    QStringList choices;
    for (int i = 0; i < after->count(); ++i) choices << after->itemText(i);
    EXPECT_EQ(choices, (QStringList{"15 minutes", "30 minutes", "1 hour", "2 hours", "4 hours"}));
    EXPECT_EQ(after->currentText(), QStringLiteral("1 hour"));
    // Index 3 counts from zero through the list above, so it picks "2 hours", stored as 120
    // minutes.
    after->setCurrentIndex(3);
    EXPECT_EQ(settingsFile(h).value("tabCleanupIdleMinutes").toInt(), 120);

    // One press must store false, so the option has to be on to begin with.
    press(named<QCheckBox>(tab, QStringLiteral("Only when memory is tight")));
    EXPECT_FALSE(settingsFile(h).value("tabCleanupOnlyWhenTight").toBool(true));

    auto* sites = named<QPlainTextEdit>(
        tab, QStringLiteral("Sites that Pellmark should never close, one per line"));
    ASSERT_NE(sites, nullptr);
    // Selecting first lets the typed text replace whatever the field holds, so the stored list
    // contains just the two hosts.
    sites->selectAll();
    sites->setFocus();
    // Hosts are trimmed and put in lower case, and the blank line is dropped.
    type(sites, QStringLiteral("  Mail.Example.COM \n\nnews.example.org"));
    EXPECT_EQ(settingsFile(h).value("tabCleanupNeverCloseHosts").toVariant().toStringList(),
              (QStringList{"mail.example.com", "news.example.org"}));

    press(cleanup);
    EXPECT_FALSE(settingsFile(h).value("tabCleanupEnabled").toBool(true));
    // Turning off is one-way: once the switch is off it is disabled like in the test before,
    // because tabs cannot be read, and the options go with it.
    EXPECT_FALSE(cleanup->isEnabled());
    EXPECT_FALSE(after->isEnabled());
    EXPECT_FALSE(sites->isEnabled());
}

// Reads nothing and closes nothing: where tabs can't be read.
class NoTabsBridge final : public TabBridge {
public:
    TabRead readBrowserTabs() override { return {}; }
    TabCloseOutcome close(const TabObservation&) override { return {}; }
};

// Keeps the addresses in the order of the calls instead of opening them, and ignores the second
// argument.
class RecordingLinkOpener final : public LinkOpener {
public:
    void open(const std::string& url, const std::optional<std::string>&) override {
        opened.push_back(url);
    }
    std::vector<std::string> opened;
};

// Builds the section by itself on a prepared archive, outside the settings window, so that its
// sweeper and link opener can be the test's own.
TEST_F(SettingsWindowTest, RecentlyClosedListsTwentyAndReopensFromTheArchive) {
    std::vector<ClosedBrowserTab> entries;
    // Five more entries than the list shows. Entry 0 has an address that is no link, and entry 1
    // loses its title below, so one archive covers both special rows.
    for (int i = 0; i < 25; ++i) {
        entries.push_back({Uuid::random(), "Tab " + std::to_string(i),
                           i == 0 ? "not a link" : "https://example.com/" + std::to_string(i),
                           "Google Chrome", "com.google.Chrome", WallClock::now()});
    }
    entries[1].title.clear();
    const std::filesystem::path archive =
        (h.folder() + QStringLiteral("/older/Tarnwick/closed-tabs.json")).toStdString();
    // As with the autostart entry, a result that tests false means success.
    ASSERT_FALSE(ClosedTabArchive::save(archive, entries));

    // A sweeper that starts on that archive, as at the next launch.
    QSettingsStore store(h.settings().defaults());
    NoTabsBridge bridge;
    RecordingLinkOpener opener;
    TabSweeper sweeper(store, bridge, opener, archive);
    TabCleanupSection section(sweeper, h.store(), /*tabsReadable=*/false);
    section.show();
    // These pointers are used again after the first press, so reopening one tab must not rebuild
    // the rows. The rows keep the archive's order: index 2 is the entry ending in /2.
    const auto reopen = allNamed<QPushButton>(&section, QStringLiteral("Reopen"));
    ASSERT_EQ(reopen.size(), 20);
    EXPECT_TRUE(labelTexts(&section).contains(QStringLiteral("https://example.com/1")))
        << "a tab without a title shows its address";

    press(reopen[2]);
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://example.com/2"}));
    press(reopen[0]);
    // Lets queued updates of the section run before its labels are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(labelTexts(&section).contains(
        QStringLiteral("Could not reopen Tab 0: the saved address is not a link.")));
    EXPECT_EQ(opener.opened.size(), 1u) << "a saved text that is no link opens nothing";

    opener.opened.clear();
    press(named<QPushButton>(&section, QStringLiteral("Reopen all")));
    // 25 entries less the one that is no link. This also counts the five that have no row of their
    // own.
    EXPECT_EQ(opener.opened.size(), 24u);
    EXPECT_EQ(opener.opened.front(), "https://example.com/1");
    EXPECT_FALSE(labelTexts(&section).join("|").contains("Could not reopen"))
        << "the last entry's outcome stands";
    EXPECT_EQ(ClosedTabArchive::load(archive).size(), 25u) << "reopening keeps the entries";
}

// Closes two real helper processes through the application's own action path and waits for the row
// that this adds.
TEST_F(SettingsWindowTest, ActivityListsWhatWasClosedNewestFirstWhileOpen) {
    SettingsView* window = openFromMenu();
    window->setSelectedPane(SettingsView::activity);
    QWidget* tab = window->tabs()->currentWidget();
    EXPECT_TRUE(labelTexts(tab).contains(QStringLiteral("Nothing has been closed yet.")));

    testing::HelperProcesses helpers;
    const Pid a = helpers.start({});
    const Pid b = helpers.start({});
    // The harness passes signals only to processes allowed here, so both helpers must be let
    // through before the action runs.
    h.signals().allow(a);
    h.signals().allow(b);
    h.serve(Document()
                .level("Warn", "Tight")
                .consumer("Chromium", "one_off_profile", 700, {a, b}, "x1"));
    // The store has to know the two processes from a refresh before it is asked for their start
    // times below.
    h.refreshAndWait();
    EngineAction action;
    action.label = "Close one-off browser profile x1";
    action.pids = {a, b};
    action.reclaim_mb = 700;
    action.kind = "quit";
    h.app().actions().perform(
        action, false,
        {"autopilot", ActionCause::autopilot("none"), h.store().startTimesOf(action.pids)}, {});
    // Closing takes time after perform returns, so the row is waited for.
    EXPECT_TRUE(test::waitUntil([&] {
        return labelTexts(tab).contains(QStringLiteral("Close one-off browser profile x1"));
    }));
    // One copy taken after the row appeared, so the three checks look at the same moment. Two pids
    // and 700 reclaimed give "2 processes" and "About 700 MB".
    const QStringList texts = labelTexts(tab);
    EXPECT_TRUE(texts.contains(QStringLiteral("Autopilot")));
    EXPECT_TRUE(texts.contains(QStringLiteral("2 processes \u00b7 About 700 MB")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Nothing has been closed yet.")));
}

}  // namespace
}  // namespace tarnwick
