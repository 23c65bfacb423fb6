/*
 * Checks how a long-lived tray menu takes on the content of freshly filled ones, and when that
 * content is built. A fill function writes a model QMenu, mirrorMenu brings the live menu into
 * line with it, and expectMirrors compares the two item by item. Further tests look at which
 * QAction objects survive, which handlers run and how many change signals a mirror step causes.
 * The StatusItem tests cover the layer that holds a fill function until the menu is opened.
 * Replaced items are deleted through posted events, which the tests deliver by hand because no
 * event loop runs.
 */
#include "app/tray/menu_mirror.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <functional>
#include <memory>

#include "app/tray/menu_builder.h"
#include "app/tray/status_item.h"
#include "support/menu_text.h"
#include "support/snapshot_documents.h"

namespace tarnwick {
namespace {

using test::menuText;

// Varies nothing but the autopilot mode, so two fills with the same mode and snapshot must read
// the same. The change counts further down depend on that.
MenuState stateWith(AutopilotMode mode) {
    MenuState state;
    state.autopilotMode = mode;
    state.now = WallTime(std::chrono::seconds(1'800'000'000));
    state.version = QStringLiteral("0.3.4");
    state.updaterTitle = QStringLiteral("Updates are configured in release builds");
    return state;
}

// `live` reads exactly as `model`, down to help texts, fonts and data, submenus included.
void expectMirrors(const QMenu& live, const QMenu& model) {
    EXPECT_EQ(menuText(live), menuText(model));
    const auto have = live.actions();
    const auto want = model.actions();
    // The loop uses one index for both lists, so unequal sizes must end the comparison here.
    // ASSERT leaves just this call: for a submenu, the caller goes on with its next item.
    ASSERT_EQ(have.size(), want.size());
    for (qsizetype i = 0; i < have.size(); ++i) {
        SCOPED_TRACE(want[i]->text().toStdString());
        EXPECT_EQ(have[i]->toolTip(), want[i]->toolTip());
        EXPECT_EQ(have[i]->font(), want[i]->font());
        EXPECT_EQ(have[i]->data(), want[i]->data());
        EXPECT_EQ(have[i]->isCheckable(), want[i]->isCheckable());
        // Either both items have a submenu or neither does, which must hold before the next line
        // dereferences both.
        ASSERT_EQ(have[i]->menu() != nullptr, want[i]->menu() != nullptr);
        if (want[i]->menu()) expectMirrors(*have[i]->menu(), *want[i]->menu());
    }
}

// One live menu goes through the steps in order, so each step starts from the shape the previous
// one left. Going back to the rich menu at the end shows that rows dropped in between return
// complete, with tool tips, fonts and data.
TEST(MenuMirror, TheLiveMenuReadsAsEachModelInTurnAndKeepsItsSubmenu) {
    using Fill = std::function<void(QMenu&)>;
    const MenuHandlers none;
    const auto rich = test::Document()
                          .level("Warn", "Memory is getting tight")
                          .pressureFree(31)
                          .reasons({"Swap is in use", "Chrome holds 4 GB"})
                          .breakdown({"Chrome: 4.0 GB", "Slack: 900 MB"})
                          .action("Close tabs in Chrome", {}, 0, "guide", false,
                                  "Open the task manager\n\nSort by memory")
                          .action("Quit Slack (3 processes)", {100, 101, 102}, 900, "quit", false,
                                  "Slack is idle\nsecond line")
                          .decoded();
    const auto calm = test::Document().level("Ok", "All is well").decoded();
    const std::string longReason(300, 'w');
    const auto wrapped = test::Document()
                             .level("Critical", "Memory is nearly gone")
                             .reasons({longReason + " and then some words to wrap"})
                             .decoded();
    // Each step changes the shape: more or fewer lines, separators where lines were, wrapped lines
    // (continuations) where single ones were, another autopilot submenu, another kind of menu.
    const std::vector<std::pair<const char*, Fill>> steps = {
        {"loading", [&](QMenu& m) { fillLoadingMenu(m, stateWith(AutopilotMode::off), none); }},
        {"rich", [&](QMenu& m) { fillFullMenu(m, rich, stateWith(AutopilotMode::off), none); }},
        {"calm, autopilot on",
         [&](QMenu& m) { fillFullMenu(m, calm, stateWith(AutopilotMode::askFirst), none); }},
        {"wrapped",
         [&](QMenu& m) { fillFullMenu(m, wrapped, stateWith(AutopilotMode::off), none); }},
        {"missing",
         [&](QMenu& m) {
             fillMissingMenu(m, QStringLiteral("no engine at /opt/x"),
                             stateWith(AutopilotMode::off), none);
         }},
        {"rich again",
         [&](QMenu& m) { fillFullMenu(m, rich, stateWith(AutopilotMode::askFirst), none); }},
    };
    QMenu live;
    // Declared outside the loop so that the model last mirrored stays alive until the live menu
    // has taken on the next one.
    std::unique_ptr<QMenu> model;
    QPointer<QMenu> submenu;
    for (const auto& [name, fill] : steps) {
        SCOPED_TRACE(name);
        auto next = std::make_unique<QMenu>();
        fill(*next);
        mirrorMenu(live, *next);
        // The assignment destroys the previous model, so it has to come after mirrorMenu has moved
        // the live menu to the new one.
        model = std::move(next);
        expectMirrors(live, *model);
        ASSERT_NE(live.actions().at(1)->menu(), nullptr);
        if (!submenu) submenu = live.actions().at(1)->menu();
        EXPECT_EQ(live.actions().at(1)->menu(), submenu.data()) << "the same submenu all along";
    }
}

// Items are matched by position, and a separator and a command are different kinds. Positions 0
// and 2 keep their QAction, position 1 turns from separator to command and gets a new one, and
// position 3 has no counterpart in the second model and goes.
TEST(MenuMirror, ItemsOfTheSameKindAreKeptAndTheRestReplacedOrRemoved) {
    QMenu live;
    QMenu first;
    first.addAction(QStringLiteral("One"))->setToolTip(QStringLiteral("help for one"));
    first.addSeparator();
    first.addAction(QStringLiteral("Two"))->setProperty(kInfoContinuationProperty, true);
    first.addAction(QStringLiteral("Three"));
    mirrorMenu(live, first);
    const QList<QAction*> before = live.actions();
    // The plain pointers in before serve to compare identity, while these guarded ones turn null
    // on deletion and so show when an item is really gone.
    QList<QPointer<QAction>> watched(before.begin(), before.end());

    QMenu second;
    second.addAction(QStringLiteral("One, renamed"));  // same kind: kept
    second.addAction(QStringLiteral("Now an item"));   // was a separator: replaced
    second.addAction(QStringLiteral("Two, plain"));    // same kind, loses its property
    mirrorMenu(live, second);
    expectMirrors(live, second);
    EXPECT_EQ(live.actions().at(0), before.at(0));
    EXPECT_NE(live.actions().at(1), before.at(1));
    EXPECT_EQ(live.actions().at(2), before.at(2));
    // A property the new model lacks has to be cleared, not just left uncopied, or a kept item
    // would still pass as a continuation row.
    EXPECT_FALSE(live.actions().at(2)->property(kInfoContinuationProperty).isValid());
    // QAction::toolTip() falls back to the item's text when no tip is set, hence the new title as
    // the expected value.
    EXPECT_EQ(live.actions().at(0)->toolTip(), QStringLiteral("One, renamed"))
        << "the old help text does not outlive the item it belonged to";

    // The replaced and the removed items are deleted once control returns to the event loop.
    EXPECT_FALSE(watched.at(1).isNull());
    // Delivers the pending deletions at once, as a running event loop would do later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.at(1).isNull());
    EXPECT_TRUE(watched.at(3).isNull());
    EXPECT_FALSE(watched.at(0).isNull());
}

// Both models stay alive to the end, so a connection left over from the first would still run and
// show up as a "first" entry in ran.
TEST(MenuMirror, ALiveItemRunsWhatTheCurrentModelConnectedAndNothingOlder) {
    std::vector<std::string> ran;
    // Handlers that note which fill they belong to.
    const auto handlers = [&](const std::string& fill) {
        MenuHandlers h;
        // The label is captured by value because the handlers outlive the call that makes them;
        // ran is captured by reference so that they write to the one shared list.
        h.openSettings = [&ran, fill] { ran.push_back(fill + " settings"); };
        h.selectAutopilotMode = [&ran, fill](AutopilotMode m) {
            ran.push_back(fill + " mode " + std::string(storedText(m)));
        };
        return h;
    };
    QMenu live;
    QMenu first;
    fillLoadingMenu(first, stateWith(AutopilotMode::off), handlers("first"));
    mirrorMenu(live, first);
    QMenu second;
    fillLoadingMenu(second, stateWith(AutopilotMode::off), handlers("second"));
    mirrorMenu(live, second);

    for (QAction* a : live.actions()) {
        if (a->text() == QStringLiteral("Settings\u2026")) a->trigger();
    }
    QMenu* autopilot = live.actions().at(1)->menu();
    ASSERT_NE(autopilot, nullptr);
    for (QAction* a : autopilot->actions()) {
        // The submenu entry is found by the stored text of its mode kept in data(), which does not
        // depend on the visible title.
        if (a->data().toString() == QString::fromUtf8(storedText(AutopilotMode::askFirst)))
            a->trigger();
    }
    // Comparing the whole list also shows that each command ran once, not once per mirror step.
    EXPECT_EQ(ran, (std::vector<std::string>{
                       "second settings",
                       "second mode " + std::string(storedText(AutopilotMode::askFirst))}));
}

// Counts the announcements of changed items in `menu` and its submenus (each becomes a tray
// signal) and the items added or removed (each a layout signal).
struct MenuTraffic : QObject {
    int changed = 0;
    int layout = 0;
    explicit MenuTraffic(QMenu& menu) { watch(menu); }
    // Follows the submenus that exist at this moment. Items added later are not connected, so they
    // count towards layout and not towards changed.
    void watch(QMenu& menu) {
        menu.installEventFilter(this);
        for (QAction* a : menu.actions()) {
            // With this as context object the connections end with the counter, so each row of the
            // test below can use a fresh one on the same live menu.
            connect(a, &QAction::changed, this, [this] { ++changed; });
            if (a->menu()) watch(*a->menu());
        }
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ActionAdded || e->type() == QEvent::ActionRemoved) ++layout;
        // Returning false lets the event go on to the menu, so watching does not alter what is
        // watched.
        return false;
    }
};

TEST(MenuMirror, AnItemWhoseLookDidNotChangeIsNotTouched) {
    const auto snapshot = [](int freePercent) {
        return test::Document()
            .level("Warn", "Memory is getting tight")
            .pressureFree(freePercent)
            .reasons({"Swap is in use"})
            .action("Quit Slack (3 processes)", {100, 101, 102}, 900, "quit", false, "idle")
            .decoded();
    };
    const MenuHandlers none;
    const auto filled = [&](int freePercent, AutopilotMode mode) {
        auto menu = std::make_unique<QMenu>();
        fillFullMenu(*menu, snapshot(freePercent), stateWith(mode), none);
        return menu;
    };
    struct Row {
        const char* change;
        int freePercent;
        AutopilotMode mode;
        int changed;  // items announced as changed
    };
    // The rows build on each other: each compares with the state the row before it left, and the
    // first with the initial 31 and off. Going from 31 to 40 touches the figures line alone.
    // Switching to askFirst renames the entry, unchecks "Off" and checks "Ask first", which makes
    // 3.
    const Row rows[] = {
        {"nothing", 31, AutopilotMode::off, 0},
        {"the figures line", 40, AutopilotMode::off, 1},
        {"nothing again", 40, AutopilotMode::off, 0},
        {"the autopilot (its entry and two checks)", 40, AutopilotMode::askFirst, 3},
    };
    QMenu live;
    auto model = filled(31, AutopilotMode::off);
    mirrorMenu(live, *model);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.change);
        auto next = filled(row.freePercent, row.mode);
        // Created after the model is filled and before mirroring, so it starts at zero and counts
        // just what this step does to the live menu.
        MenuTraffic traffic(live);
        mirrorMenu(live, *next);
        model = std::move(next);
        expectMirrors(live, *model);
        EXPECT_EQ(traffic.changed, row.changed);
        // The 2 holds because the one askFirst row follows an off row. A second askFirst row after
        // it would add nothing and would need 0 here.
        EXPECT_EQ(traffic.layout, row.mode == AutopilotMode::off ? 0 : 2)
            << "only the autopilot submenu gains its separator and pause item";
    }
}

// The fill counter tells building from storing: setMenuContent builds at once the first time, and
// later just keeps the newest function. "Second" is overwritten before the menu opens and is never
// built, so the count goes from 1 to 2 when "Third" appears.
TEST(StatusItem, NewContentWaitsUntilTheMenuIsAboutToShow) {
    StatusItem item;
    int fills = 0;
    const auto content = [&](const QString& text) {
        // The text is captured by value because the item keeps this function and may run it long
        // after content() has returned.
        return [&fills, text](QMenu& m) {
            ++fills;
            m.addAction(text);
        };
    };
    item.setMenuContent(content(QStringLiteral("First")));
    EXPECT_EQ(menuText(*item.menu()), QStringList{"First"})
        << "the first content goes in at once, so the menu is never empty";
    item.setMenuContent(content(QStringLiteral("Second")));
    item.setMenuContent(content(QStringLiteral("Third")));
    EXPECT_EQ(fills, 1) << "nothing more is built for a menu nobody opened";
    EXPECT_EQ(menuText(*item.menu()), QStringList{"First"});

    EXPECT_EQ(menuText(*test::shownMenu(item)), QStringList{"Third"});
    EXPECT_EQ(fills, 2) << "only the newest content is built";
    EXPECT_EQ(menuText(*test::shownMenu(item)), QStringList{"Third"});
    EXPECT_EQ(fills, 2) << "opened again without news, nothing is built";

    item.setMenuContent(content(QStringLiteral("Fourth")));
    EXPECT_EQ(menuText(*item.menu()), QStringList{"Third"}) << "closed: left as it was";
    EXPECT_EQ(menuText(*test::shownMenu(item)), QStringList{"Fourth"});
}

TEST(StatusItem, AMenuCommandThatRefillsTheMenuFromItsOwnTriggerIsSafe) {
    StatusItem item;
    int presses = 0;
    std::function<void(QMenu&)> fill;
    fill = [&](QMenu& menu) {
        // The command replaces every item, itself included, with a shorter menu.
        QObject::connect(menu.addAction(QStringLiteral("Press %1").arg(presses)),
                         &QAction::triggered, [&] {
                             ++presses;
                             // Called while the pressed action is still emitting its signal, so
                             // that action must survive until the signal has returned. Position 0
                             // also turns from a command into a separator, a change of kind, so
                             // the action has to be replaced.
                             item.setMenuContent([&](QMenu& m) {
                                 m.addSeparator();
                                 // The counter is read when the fill runs, not when it is stored;
                                 // by then it has gone from 0 to 1, hence "After 1".
                                 m.addAction(QStringLiteral("After %1").arg(presses));
                             });
                         });
        menu.addAction(QStringLiteral("Tail"));
    };
    item.setMenuContent(fill);
    // A guarded pointer, so the check after the deferred deletion reads null instead of a dangling
    // address.
    QPointer<QAction> pressed = test::shownMenu(item)->actions().at(0);
    pressed->trigger();
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(menuText(*test::shownMenu(item)), (QStringList{"---", "After 1"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pressed.isNull()) << "the pressed item went once its signal had returned";

    // Filled again, the menu's commands work as before.
    item.setMenuContent(fill);
    // The command is now titled "Press 1" and is a new action with its own connection; one trigger
    // raising the count from 1 to 2 shows that it is connected exactly once.
    test::shownMenu(item)->actions().at(0)->trigger();
    EXPECT_EQ(presses, 2);
}

}  // namespace
}  // namespace tarnwick
