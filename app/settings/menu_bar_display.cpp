/*
 * Maps a tray display choice to its stored text and back. The lookup compares against storedText
 * itself, so both directions share one set of names, and an unknown text gives nullopt rather than
 * a default.
 */
#include "app/settings/menu_bar_display.h"

namespace tarnwick {

QString storedText(MenuBarDisplay display) {
    switch (display) {
        case MenuBarDisplay::memoryUsed:
            return QStringLiteral("memoryUsed");
        case MenuBarDisplay::diskSpill:
            return QStringLiteral("diskSpill");
        case MenuBarDisplay::iconOnly:
            return QStringLiteral("iconOnly");
    }
    return QStringLiteral("memoryUsed");
}

std::optional<MenuBarDisplay> menuBarDisplayFromStored(const QString& text) {
    for (MenuBarDisplay d : kAllMenuBarDisplays) {
        if (storedText(d) == text) return d;
    }
    return std::nullopt;
}

}  // namespace tarnwick
