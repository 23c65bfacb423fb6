#pragma once

#include <QAccessible>

class QMenu;
class QWidget;

namespace tarnwick {

// Tells screen readers what a widget is when its class says something else: a checkable push
// button that picks a page (QAccessible::PageTab) or one of a few exclusive choices
// (QAccessible::RadioButton), the row that holds them (PageTabList, Grouping), a top-level
// window (Window: a "frame"), a list or a table (List, Table, with Row/ListItem rows and
// ColumnHeader cells). Buttons keep their press action and report "checked" (radio buttons) or
// "selected" (page tabs) from their checked state.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

// Marks a list item (a widget given the ListItem role) selected or not, as screen readers read it.
void setAccessibleSelected(QWidget* item, bool selected);

// Shows `menu` to assistive technologies as a child of `window` while it is open: Qt leaves pop-up
// windows out of the application's tree, so a menu opened from a window's button would otherwise
// be reachable only through focus events. `window` must have been given a role above.
void setAccessiblePopup(QWidget* window, QMenu* menu);

}  // namespace tarnwick
