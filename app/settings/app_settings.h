#pragma once

#include <QObject>
#include <QStringList>

#include "app/settings/menu_bar_display.h"
#include "app/settings/user_defaults.h"
#include "core/autopilot/autopilot_mode.h"

namespace tarnwick {

// The user's choices that the rest of the application reads on every refresh. Each field is
// written to the user defaults the moment it changes and announced with its change signal.
class AppSettings : public QObject {
    Q_OBJECT
public:
    // Reads every field from `defaults` (which must outlive this object) and settles the
    // one-time migration of the legacy autopilot flag.
    explicit AppSettings(UserDefaults& defaults, QObject* parent = nullptr);

    bool notificationsEnabled() const { return notificationsEnabled_; }
    bool criticalNotificationsOnly() const { return criticalNotificationsOnly_; }
    const QStringList& keptProfileNames() const { return keptProfileNames_; }
    AutopilotMode autopilotMode() const { return autopilotMode_; }
    MenuBarDisplay menuBarDisplay() const { return menuBarDisplay_; }

    void setNotificationsEnabled(bool value);
    void setCriticalNotificationsOnly(bool value);
    void setKeptProfileNames(const QStringList& names);
    void setAutopilotMode(AutopilotMode value);
    void setMenuBarDisplay(MenuBarDisplay value);

    // The kept names joined with line feeds; the setter splits at every line break, trims each
    // piece and drops empty ones (duplicates stay, in order).
    QString keptProfileText() const;
    void setKeptProfileText(const QString& text);

Q_SIGNALS:
    void notificationsEnabledChanged(bool value);
    void criticalNotificationsOnlyChanged(bool value);
    void keptProfileNamesChanged(const QStringList& names);
    void autopilotModeChanged(tarnwick::AutopilotMode value);
    void menuBarDisplayChanged(tarnwick::MenuBarDisplay value);

private:
    UserDefaults& defaults_;
    bool notificationsEnabled_ = true;
    bool criticalNotificationsOnly_ = false;
    QStringList keptProfileNames_;
    AutopilotMode autopilotMode_ = AutopilotMode::off;
    MenuBarDisplay menuBarDisplay_ = MenuBarDisplay::memoryUsed;
};

// Splits typed profile names: one per line, trimmed, blank lines dropped.
QStringList parseKeptProfileText(const QString& text);

}  // namespace tarnwick
