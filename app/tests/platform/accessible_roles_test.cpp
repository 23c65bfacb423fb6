/*
 * Reads back, through Qt's own accessibility interfaces, what setAccessibleRole and
 * setAccessiblePopup give a widget. One test drives two checkable buttons in a group and looks at
 * role, name, state and press action. The other opens and hides a menu and follows the window's
 * child count. The interfaces are queried inside the test process.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QButtonGroup>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include "app/platform/accessible_roles.h"

namespace tarnwick {
namespace {

TEST(AccessibleRoles, CheckableButtonsSayWhatTheyAreAndKeepTheirPressAction) {
    struct Row {
        QAccessible::Role role;
        // Picks the state bit to read: a page tab is expected to report selected, a radio button
        // checked.
        bool selectedNotChecked;
    };
    for (const Row& row : {Row{QAccessible::PageTab, true}, Row{QAccessible::RadioButton, false}}) {
        QWidget host;
        auto* first = new QPushButton(QStringLiteral("First"), &host);
        auto* second = new QPushButton(QStringLiteral("Second"), &host);
        // A QButtonGroup is exclusive by default, so checking one button unchecks the other. It
        // doesn't own the buttons; host does.
        QButtonGroup group;
        for (auto* b : {first, second}) {
            b->setCheckable(true);
            // A name set first, as the widgets do: the role must win all the same.
            b->setAccessibleName(b->text());
            setAccessibleRole(b, row.role);
            group.addButton(b);
        }
        first->setChecked(true);
        QAccessibleInterface* one = QAccessible::queryAccessibleInterface(first);
        QAccessibleInterface* two = QAccessible::queryAccessibleInterface(second);
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->role(), row.role);
        EXPECT_EQ(one->text(QAccessible::Name), QStringLiteral("First"));
        if (row.selectedNotChecked) {
            EXPECT_TRUE(one->state().selected);
            EXPECT_FALSE(two->state().selected);
        } else {
            EXPECT_TRUE(one->state().checked);
            EXPECT_FALSE(two->state().checked);
        }
        ASSERT_NE(two->actionInterface(), nullptr);
        EXPECT_TRUE(two->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        // The press goes to the unchecked button, so one action must change both: second turns on
        // and the group turns first off.
        two->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(second->isChecked());
        EXPECT_FALSE(first->isChecked());
    }
}

TEST(AccessibleRoles, AWindowIsAFrameAndShowsItsOpenMenuAsAChild) {
    QWidget window;
    window.setAccessibleName(QStringLiteral("Pellmark"));
    setAccessibleRole(&window, QAccessible::Window);
    QMenu menu;
    menu.addAction(QStringLiteral("Quit"));
    setAccessiblePopup(&window, &menu);
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    // Counted before the menu opens, so the test doesn't assume how many children a bare window
    // has. With n children the menu must appear at index n.
    const int closed = frame->childCount();
    menu.popup(QPoint(0, 0));
    ASSERT_EQ(frame->childCount(), closed + 1);
    QAccessibleInterface* child = frame->child(closed);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->object(), &menu);
    EXPECT_EQ(frame->indexOfChild(child), closed);
    menu.hide();
    EXPECT_EQ(frame->childCount(), closed);
}

}  // namespace
}  // namespace tarnwick
