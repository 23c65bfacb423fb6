/*
 * Turns a live menu into plain lines so a test can compare it whole, after first giving the menu
 * its chance to refresh. The kind of each entry is decided in a fixed order: separator, submenu,
 * information line, then command.
 */
#include "support/menu_text.h"

#include "app/tray/menu_builder.h"
#include "app/tray/status_item.h"

namespace tarnwick::test {

QMenu* shownMenu(StatusItem& item) {
    QMenu* menu = item.menu();
    Q_EMIT menu->aboutToShow();
    return menu;
}

QStringList menuText(const QMenu& menu) {
    QStringList lines;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator()) {
            lines << QStringLiteral("---");
        } else if (a->menu()) {
            lines << QStringLiteral("> ") + a->text();
        } else if (a->property(kInfoStyleProperty).isValid()) {
            // A continuation joins the line before it without a style prefix; as the very first
            // entry it has nothing to join and is printed as a line of its own.
            if (a->property(kInfoContinuationProperty).toBool() && !lines.isEmpty()) {
                lines.last() += QLatin1Char(' ') + a->text();
                continue;
            }
            // The stored style number is the index, so 0, 1 and 2 must keep meaning plain, bold
            // and secondary in this order.
            static const char* names[] = {"[plain] ", "[bold] ", "[secondary] "};
            lines << QString::fromLatin1(names[a->property(kInfoStyleProperty).toInt()]) +
                         a->text();
        } else {
            QString line = a->text();
            if (!a->shortcut().isEmpty()) {
                line += QStringLiteral(" (") + a->shortcut().toString(QKeySequence::PortableText) +
                        QLatin1Char(')');
            }
            // The marks follow the shortcut in a fixed order, for example "Refresh now (Ctrl+R)
            // [disabled] [checked]".
            if (!a->isEnabled()) line += QStringLiteral(" [disabled]");
            if (a->isChecked()) line += QStringLiteral(" [checked]");
            lines << line;
        }
    }
    return lines;
}

}  // namespace tarnwick::test
