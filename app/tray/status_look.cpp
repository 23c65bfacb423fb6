/*
 * Builds the plain StatusLook values the tray icon draws: one from an engine snapshot, one for a
 * failed refresh and one for the wait before any result. Nothing is kept between calls.
 */
#include "app/tray/status_look.h"

#include <QCoreApplication>

#include "core/dashboard/size_format.h"

namespace tarnwick {

StatusLook statusLookFor(const EngineSnapshot& s, MenuBarDisplay display) {
    StatusLook look;
    look.kind = StatusLook::Kind::level;
    const QString level = QString::fromStdString(s.advice.level);
    look.dot = levelColor(level);
    switch (display) {
        case MenuBarDisplay::memoryUsed:
            // The snapshot gives the free share, the item shows the used one: 12 free becomes
            // "88%".
            look.text = QString::number(100 - s.pressure_free_pct.value_or(0)) + QLatin1Char('%');
            break;
        case MenuBarDisplay::diskSpill:
            look.text = QString::fromStdString(fmtMB(s.swap_used_mb));
            break;
        case MenuBarDisplay::iconOnly:
            // The text stays empty, which makes the icon a plain dot in the level colour instead
            // of a badge.
            break;
    }
    look.toolTip = level + QStringLiteral(": ") + QString::fromStdString(s.advice.headline);
    return look;
}

StatusLook missingEngineLook(bool timedOut) {
    StatusLook look;
    look.kind = StatusLook::Kind::missing;
    look.toolTip =
        timedOut
            ? QCoreApplication::translate("StatusLook", "tarnwick engine did not answer in time")
            : QCoreApplication::translate("StatusLook", "tarnwick engine not found");
    return look;
}

StatusLook loadingLook() {
    StatusLook look;
    look.kind = StatusLook::Kind::loading;
    look.toolTip = QStringLiteral("Pellmark");
    return look;
}

}  // namespace tarnwick
