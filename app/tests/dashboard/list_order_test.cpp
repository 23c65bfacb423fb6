/*
 * Checks sorting by column header and moving by keyboard, first on a bare SortHeader, then on the
 * consumer table inside a running application, then on a ProcessList shown alone. Expected orders
 * are written out for small lists whose names and figures disagree, so that sorting by one can be
 * told from sorting by the other. The clicks build on each other: what a click does depends on the
 * column sorted before it. The rows are compared as shown and, for the table, also as a screen
 * reader meets them.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/dashboard/consumer_table.h"
#include "app/dashboard/dashboard_window.h"
#include "app/dashboard/memory_page.h"
#include "app/dashboard/process_list.h"
#include "app/dashboard/sort_header.h"
#include "app/settings/settings_keys.h"
#include "support/app_harness.h"
#include "support/test_application.h"

namespace tarnwick {
namespace {

// One header takes all the steps in turn, so each step starts from the sorting the one before
// left. The last step returns to the name column, which was last seen Z to A, and expects A to Z:
// a direction is not remembered once another column has been picked.
TEST(SortHeader, ClicksPickAColumnThenReverseItAndSayHow) {
    SortHeader header;
    const int name =
        header.addColumn(QStringLiteral("Name"), SortHeader::Kind::names, 0, Qt::AlignLeft);
    const int memory =
        header.addColumn(QStringLiteral("Memory"), SortHeader::Kind::figures, 80, Qt::AlignRight);
    struct Item {
        QString name;
        double mb;
    };
    // Capitals are mixed in to show that names compare without regard to case: by character code,
    // Bee and Zed would come before atom. Zed and Bee share 100 MB to make a tie.
    const std::vector<Item> listed = {{"slack", 300}, {"Zed", 100}, {"atom", 900}, {"Bee", 100}};
    struct Step {
        int click;
        std::vector<QString> order;
        QString nameText, nameSays, memoryText, memorySays;
    };
    // Reversing turns the whole order round, ties included: largest first gives Zed before Bee, as
    // listed, and smallest first gives Bee before Zed.
    const Step steps[] = {
        // Before any click the list keeps its own order.
        {SortHeader::kNone,
         {"slack", "Zed", "atom", "Bee"},
         "NAME",
         "Sort by this column",
         "MEMORY",
         "Sort by this column"},
        {name,
         {"atom", "Bee", "slack", "Zed"},
         "NAME \u25B4",
         "Sorted A to Z",
         "MEMORY",
         "Sort by this column"},
        {name,
         {"Zed", "slack", "Bee", "atom"},
         "NAME \u25BE",
         "Sorted Z to A",
         "MEMORY",
         "Sort by this column"},
        // A new column starts in its own first order; ties keep the list's order.
        {memory,
         {"atom", "slack", "Zed", "Bee"},
         "NAME",
         "Sort by this column",
         "MEMORY \u25BE",
         "Sorted, largest first"},
        {memory,
         {"Bee", "Zed", "slack", "atom"},
         "NAME",
         "Sort by this column",
         "MEMORY \u25B4",
         "Sorted, smallest first"},
        {name,
         {"atom", "Bee", "slack", "Zed"},
         "NAME \u25B4",
         "Sorted A to Z",
         "MEMORY",
         "Sort by this column"},
    };
    int changes = 0;
    QObject::connect(&header, &SortHeader::sortChanged, [&] { ++changes; });
    int clicks = 0;
    for (const Step& step : steps) {
        if (step.click != SortHeader::kNone) {
            header.cell(step.click)->click();
            ++clicks;
        }
        // Sorted from a fresh copy each time, since ties are settled by the list's own order and
        // not by the result of the last sort.
        std::vector<Item> items = listed;
        header.order(
            items, [](const Item& i, int) { return i.name; },
            [](const Item& i, int) { return i.mb; });
        std::vector<QString> order;
        for (const auto& i : items) order.push_back(i.name);
        EXPECT_EQ(order, step.order) << "after " << clicks << " clicks";
        EXPECT_EQ(header.cell(name)->text(), step.nameText);
        EXPECT_EQ(header.cell(name)->accessibleDescription(), step.nameSays);
        EXPECT_EQ(header.cell(memory)->text(), step.memoryText);
        EXPECT_EQ(header.cell(memory)->accessibleDescription(), step.memorySays);
    }
    EXPECT_EQ(changes, clicks);
    // A column header to screen readers, named by its column without the arrow.
    QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(header.cell(name));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("Name"));
}

// The running application's dashboard on `document`, its window active (keys reach it).
DashboardWindow& activeDashboard(test::AppHarness& h, const test::Document& document) {
    // Settings and document are in place before the start, so the first reading is already of the
    // document given. The checks are EXPECT because ASSERT cannot be used in a function that
    // returns a value. The window belongs to the harness's application, so the reference is good
    // only while `h` lives.
    h.settings().defaults().setBool(keys::hasSeenWelcome, true);
    h.serve(document);
    EXPECT_TRUE(h.startAndWait());
    h.app().openDashboard();
    DashboardWindow& window = *h.app().dashboardIfCreated();
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // keyboard tests need this wait.
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    return window;
}

std::vector<std::string> namesOf(const ConsumerTable& table) {
    std::vector<std::string> names;
    for (ConsumerRow* row : table.rows()) names.push_back(row->group().displayName);
    return names;
}

// Memory falls from 1200 to 300 in the order served, while the names sort otherwise and one starts
// in lower case.
test::Document threeGroups() {
    test::Document d;
    d.level("Ok", "Fine");
    d.consumer("Mid Notes", "app", 1200, {999991});
    d.consumer("Zeta Tools", "app", 600, {999992});
    d.consumer("alpha mail", "app", 300, {999993});
    return d;
}

TEST(ConsumerTable, AHeaderClickSortsTheRowsAndTheOrderOutlivesARefresh) {
    test::AppHarness h;
    DashboardWindow& window = activeDashboard(h, threeGroups());
    ConsumerTable& table = *window.memoryPage()->table();
    using Names = std::vector<std::string>;
    EXPECT_EQ(namesOf(table), (Names{"Mid Notes", "Zeta Tools", "alpha mail"}));
    table.sortHeader()->cell(0)->click();
    EXPECT_EQ(namesOf(table), (Names{"alpha mail", "Mid Notes", "Zeta Tools"}));
    // The document served still has Mid Notes first, so the names stay sorted only if the table
    // applies its order to the new reading.
    h.refreshAndWait();
    EXPECT_EQ(namesOf(table), (Names{"alpha mail", "Mid Notes", "Zeta Tools"}));
    // Two clicks, because largest first would be the order served: the second gives 300, 600,
    // 1200.
    table.sortHeader()->cell(1)->click();
    table.sortHeader()->cell(1)->click();
    EXPECT_EQ(namesOf(table), (Names{"alpha mail", "Zeta Tools", "Mid Notes"}));
    // Screen readers meet the rows in the order shown.
    std::vector<QString> spoken;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&table);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    for (int i = 0; i < list->childCount(); ++i) {
        // Children that are not list items are passed over. A row's spoken name starts with its
        // group, up to the first comma.
        if (list->child(i)->role() == QAccessible::ListItem)
            spoken.push_back(list->child(i)->text(QAccessible::Name).section(',', 0, 0));
    }
    EXPECT_EQ(spoken, (std::vector<QString>{"alpha mail", "Zeta Tools", "Mid Notes"}));
}

// The items of the menu a key opened on `row`, then closes it; empty when none opened.
std::vector<QString> menuOpenedOn(QWidget& row) {
    std::vector<QString> items;
    for (QMenu* menu : row.findChildren<QMenu*>()) {
        if (!menu->isVisible()) continue;
        for (QAction* a : menu->actions()) items.push_back(a->text());
        menu->close();
    }
    QCoreApplication::processEvents();
    return items;
}

TEST(ConsumerTable, ArrowKeysHomeAndEndWalkTheRowsAndEnterOffersTheRowsActions) {
    test::AppHarness h;
    DashboardWindow& window = activeDashboard(h, threeGroups());
    ConsumerTable& table = *window.memoryPage()->table();
    const auto rows = table.rows();
    ASSERT_EQ(rows.size(), 3u);
    rows[0]->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return table.selectedRow() == rows[0]; }));
    // The index is the row expected after the key. Down on the last row and Up on the first stay
    // where they are; the walk does not wrap round.
    const struct {
        Qt::Key key;
        std::size_t at;
    } steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 2},
                 {Qt::Key_Home, 0}, {Qt::Key_Up, 0},   {Qt::Key_End, 2}};
    for (const auto& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(QApplication::focusWidget(), rows[step.at]) << step.key;
        EXPECT_EQ(table.selectedRow(), rows[step.at]) << step.key;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]->isSelected(), i == step.at) << step.key << " row " << i;
            QAccessibleInterface* item = QAccessible::queryAccessibleInterface(rows[i]);
            EXPECT_EQ(item->state().selected, i == step.at) << step.key << " row " << i;
        }
    }
    // A row's own button in the focus: the arrows still move from row to row.
    rows[2]->trashButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rows[2]->trashButton(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), rows[1]);

    const std::vector<QString> actions = {"Show processes of Zeta Tools", "Locate Zeta Tools",
                                          "Delete Zeta Tools"};
    QTest::keyClick(rows[1], Qt::Key_Return);
    EXPECT_EQ(menuOpenedOn(*rows[1]), actions) << "Enter";
    QTest::keyClick(rows[1], Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(menuOpenedOn(*rows[1]), actions) << "Shift+F10";
    // Enter on one of the row's buttons presses that button instead.
    rows[1]->foldButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rows[1]->foldButton(), Qt::Key_Space);
    EXPECT_TRUE(rows[1]->isExpanded());
    EXPECT_TRUE(menuOpenedOn(*rows[1]).empty());
}

ProcessRow process(Pid pid, const char* name, double mb, double cpu) {
    ProcessRow row;
    row.pid = pid;
    row.name = name;
    row.command = name;
    row.rssMB = mb;
    row.cpu = cpu;
    return row;
}

std::vector<QString> linesOf(const ProcessList& list) {
    std::vector<QString> names;
    // The spoken name starts with the process name, as in "alpha (pid 12), 300 MB, CPU 1.0%"; the
    // first word is enough because these names have no spaces.
    for (QWidget* line : list.lines()) names.push_back(line->accessibleName().section(' ', 0, 0));
    return names;
}

TEST(ProcessList, AHeaderClickSortsTheLinesWithTheirButtonsAndTheArrowsFollow) {
    ProcessList list;
    // A process that has ended but is still listed: it takes part in the sorting, with 0 MB and 0
    // CPU, but gets no End button.
    ProcessRow zombie = process(14, "delta", 0, 0);
    zombie.ended = true;
    list.show({process(11, "bravo", 100, 5), process(12, "alpha", 300, 1),
               process(13, "charlie", 200, 9), zombie},
              {}, {}, {});
    list.resize(600, 300);
    // ProcessList has a show() of its own taking rows, which hides the one of QWidget, hence the
    // qualified call.
    list.QWidget::show();
    QCoreApplication::processEvents();
    using Names = std::vector<QString>;
    EXPECT_EQ(linesOf(list), (Names{"bravo", "alpha", "charlie", "delta"}));
    // The clicks add up on one list. By memory, 300, 200, 100 and 0 give alpha, charlie, bravo,
    // delta; by CPU, 9, 5, 1 and 0 give charlie, bravo, alpha, delta. Pids are figures too, so 14
    // comes first.
    const struct {
        int column;
        Names order;
    } clicks[] = {
        {1, {"alpha", "bravo", "charlie", "delta"}},  // Name
        {1, {"delta", "charlie", "bravo", "alpha"}},  // Name again
        {2, {"alpha", "charlie", "bravo", "delta"}},  // Memory, largest first
        {3, {"charlie", "bravo", "alpha", "delta"}},  // CPU
        {0, {"delta", "charlie", "alpha", "bravo"}},  // PID
    };
    for (const auto& click : clicks) {
        list.sortHeader()->cell(click.column)->click();
        EXPECT_EQ(linesOf(list), click.order) << click.column;
    }
    // Back to memory, largest first, so that charlie, pid 13, is on the second line for the key
    // checks below.
    list.sortHeader()->cell(2)->click();
    QCoreApplication::processEvents();
    // Each line is a list item named with its process; its End button is on it.
    const auto lines = list.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]->accessibleName(), QStringLiteral("alpha (pid 12), 300 MB, CPU 1.0%"));
    EXPECT_EQ(lines[3]->accessibleName(),
              QStringLiteral("delta (pid 14), Ended, waiting for its parent"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(lines[0])->role(), QAccessible::ListItem);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(lines[0]->parentWidget())->role(),
              QAccessible::List);
    auto* firstEnd = lines[0]->findChild<QPushButton*>();
    auto* secondEnd = lines[1]->findChild<QPushButton*>();
    ASSERT_TRUE(firstEnd && secondEnd);
    EXPECT_EQ(firstEnd->accessibleName(), QStringLiteral("End alpha (pid 12)"));
    EXPECT_EQ(lines[3]->findChild<QPushButton*>(), nullptr) << "nothing to end in a zombie";

    std::vector<Pid> asked;
    QObject::connect(&list, &ProcessList::endRequested, [&](const std::vector<ProcessRow>& rows) {
        for (const auto& r : rows) asked.push_back(r.pid);
    });
    firstEnd->setFocus();
    QTest::keyClick(firstEnd, Qt::Key_Down);
    // QWidget::focusWidget() names the child last given the focus inside the list, whether or not
    // the window is active.
    EXPECT_EQ(list.focusWidget(), secondEnd) << "Down goes to the next line as shown";
    QTest::keyClick(secondEnd, Qt::Key_Delete);
    EXPECT_EQ(asked, std::vector<Pid>{13});
}

}  // namespace
}  // namespace tarnwick
