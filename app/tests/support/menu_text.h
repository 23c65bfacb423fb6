#pragma once

#include <QMenu>
#include <QStringList>

namespace tarnwick {
class StatusItem;
}

namespace tarnwick::test {

// The status item's menu as a person sees it on opening it: its aboutToShow is announced first
// (as a pop-up or a tray host does), which fills in the newest content.
QMenu* shownMenu(StatusItem& item);

// A menu as lines, for comparing whole menus in one look:
//   "---"                         separator
//   "> Autopilot: Off"            submenu
//   "[bold] text", "[plain] text", "[secondary] text"   information lines (wrapped lines joined)
//   "Refresh now (Ctrl+R)"        command with its shortcut; " [disabled]", " [checked]" marks
QStringList menuText(const QMenu& menu);

}  // namespace tarnwick::test
