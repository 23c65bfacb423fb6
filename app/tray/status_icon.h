#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

namespace tarnwick {

// What the status item looks like at one moment. The tray has no room for a text title beside the
// icon on every desktop, so the level colour and its short text are drawn into the icon itself
// (and given in the tooltip's title for the hosts that show it).
struct StatusLook {
    enum class Kind { loading, level, missing };
    Kind kind = Kind::loading;
    QColor dot;       // the level colour (kind level only)
    QString text;     // the short text after the dot; empty for "icon only"
    QString toolTip;  // the hover text

    // The title as the menu bar of other platforms would show it: "…", "● 69%", "⚠︎ n/a".
    QString title() const;

    friend bool operator==(const StatusLook&, const StatusLook&) = default;
    // The tray's tooltip: the figure (or "n/a") before the hover text, since tray hosts that
    // show a text beside the icon show the tooltip's title: "69% · Warn: …".
    QString trayToolTip() const;
};

// The system colours used for the three levels.
QColor levelColor(const QString& levelText);

// Draws the look into a square image of `sizePx` pixels with a transparent background.
QImage renderStatusIcon(const StatusLook& look, int sizePx);

// The look as an icon that draws it at any size trays ask for and caches nothing.
QIcon statusIcon(const StatusLook& look);

}  // namespace tarnwick
