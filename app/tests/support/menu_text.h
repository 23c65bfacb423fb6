#pragma once

#include <QMenu>
#include <QStringList>

namespace tarnwick::test {

// A menu as lines, for comparing whole menus in one look:
//   "---"                         separator
//   "> Autopilot: Off"            submenu
//   "[bold] text", "[plain] text", "[secondary] text"   information lines (wrapped lines joined)
//   "Refresh now (Ctrl+R)"        command with its shortcut; " [disabled]", " [checked]" marks
QStringList menuText(const QMenu& menu);

}  // namespace tarnwick::test
