/*
 * Drives rows by keyboard alone: arrow keys and Delete in the process list, and the menu key on a
 * background job's row. Key presses and context menu events are sent straight to the widgets, and
 * the results are read from the focus, the emitted signal and the menu's actions. The helpers find
 * buttons and menus by searching the widgets' children, so the tests rely on visible texts such as
 * "End".
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/background/background_row.h"
#include "app/dashboard/process_list.h"

namespace tarnwick {
namespace {

ProcessRow process(Pid pid, const char* name) {
    ProcessRow row;
    row.pid = pid;
    row.name = name;
    row.command = name;
    row.rssMB = 100;
    return row;
}

// The buttons are sorted by their vertical position because findChildren follows the object tree,
// not the screen. The list must have been laid out first, or the positions mean nothing.
std::vector<QPushButton*> endButtons(const ProcessList& list) {
    std::vector<QPushButton*> ends;
    for (auto* b : list.findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("End")) ends.push_back(b);
    }
    std::sort(ends.begin(), ends.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    return ends;
}

TEST(ProcessListKeys, ArrowsMoveBetweenProcessesAndDeleteAsksToEndTheFocusedOne) {
    ProcessList list;
    list.show({process(11, "first"), process(12, "second"), process(13, "kept")}, {}, {}, {13});
    list.resize(500, 300);
    // ProcessList has its own show that takes the rows and hides the inherited one, hence the
    // qualified call. Showing the list and processing events runs the layout that endButtons
    // depends on.
    list.QWidget::show();
    QCoreApplication::processEvents();
    const auto ends = endButtons(list);
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(ends[1]->accessibleName(), QStringLiteral("End second (pid 12)"));

    std::vector<Pid> asked;
    // The signal carries a list of rows, so the pids are flattened into one vector; a repeated
    // request would show up as an extra entry.
    QObject::connect(&list, &ProcessList::endRequested, [&](const std::vector<ProcessRow>& rows) {
        for (const auto& r : rows) asked.push_back(r.pid);
    });
    ends[0]->setFocus();
    QTest::keyClick(ends[0], Qt::Key_Down);
    EXPECT_EQ(list.focusWidget(), ends[1]);
    QTest::keyClick(ends[1], Qt::Key_Delete);
    EXPECT_EQ(asked, std::vector<Pid>{12}) << "Delete asks to end the focused process, once";
    QTest::keyClick(ends[1], Qt::Key_Up);
    EXPECT_EQ(list.focusWidget(), ends[0]);
    // A kept process's button is disabled: Delete does nothing there.
    ends[2]->setEnabled(false);
    // Down is pressed with the third button disabled, and Delete then goes to whatever holds the
    // focus. The record must stay at {12}: had Delete acted on the second process again, it would
    // be {12, 12}.
    ends[1]->setFocus();
    QTest::keyClick(ends[1], Qt::Key_Down);
    QTest::keyClick(list.focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(asked, std::vector<Pid>{12});
}

// The menu a row opens from the keyboard's menu key, as (item name, enabled) pairs.
std::vector<std::pair<QString, bool>> contextMenuOf(QWidget& row) {
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            row.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&row, &event);
    std::vector<std::pair<QString, bool>> items;
    const auto menus = row.findChildren<QMenu*>();
    if (menus.isEmpty()) return items;
    for (QAction* a : menus.last()->actions()) items.emplace_back(a->text(), a->isEnabled());
    menus.last()->close();
    return items;
}

TEST(RowMenus, ABackgroundRowOffersItsButtonsNamedWithTheJob) {
    BackgroundJob job;
    job.definition.label = "sync.service";
    job.definition.program = "/usr/bin/sync";
    // The job is loaded, and the first item expected below is "Stop".
    job.loaded = true;
    BackgroundRow row(job, {std::nullopt, false, false, false});
    const auto items = contextMenuOf(row);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], std::make_pair(QStringLiteral("Stop sync.service"), true));
    EXPECT_EQ(items[1], std::make_pair(QStringLiteral("Reveal sync.service"), true));
    EXPECT_EQ(items[2].first, QStringLiteral("Log of sync.service"));
    EXPECT_FALSE(items[2].second) << "no log file and no journal";
}

}  // namespace
}  // namespace tarnwick
