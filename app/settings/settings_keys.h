#pragma once

#include <QString>

// Every user-defaults key the application writes, in one place. Other versions of the product
// read the same keys, so the texts are fixed.
namespace tarnwick::keys {

inline const QString notificationsEnabled = QStringLiteral("notificationsEnabled");
inline const QString criticalNotificationsOnly = QStringLiteral("criticalNotificationsOnly");
inline const QString keptProfileNames = QStringLiteral("keptProfileNames");
inline const QString autopilotMode = QStringLiteral("autopilotMode");
inline const QString autopilotEnabledLegacy = QStringLiteral("autopilotEnabled");
inline const QString menuBarDisplay = QStringLiteral("menuBarDisplay");
inline const QString notificationAuthorizationRequested =
    QStringLiteral("notificationAuthorizationRequested");
inline const QString lastTarnwickNotificationAt = QStringLiteral("lastTarnwickNotificationAt");
inline const QString lastLeakNotificationAtByID = QStringLiteral("lastLeakNotificationAtByID");
inline const QString autopilotLastByPidSet = QStringLiteral("autopilotLastByPidSet");
inline const QString autopilotSnoozedUntilByPidSet =
    QStringLiteral("autopilotSnoozedUntilByPidSet");
inline const QString autopilotPausedUntil = QStringLiteral("autopilotPausedUntil");
inline const QString hasSeenWelcome = QStringLiteral("hasSeenWelcome");
// The dashboard window's saved frame.
inline const QString dashboardFrame = QStringLiteral("TarnwickDashboard2");

}  // namespace tarnwick::keys
