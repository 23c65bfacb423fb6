#pragma once

#include <QString>

namespace tarnwick {

// Software updates. This build carries no update framework and no signing key, so every update
// feature reads as unavailable; a release build would put its framework's controller here.
class AppUpdater {
public:
    // Whether an update controller exists in this build.
    bool hasController() const { return false; }
    // Whether a check could start now.
    bool canCheckForUpdates() const { return false; }
    // Asks the framework to check now, when it can.
    void checkForUpdates() {}

    // The menu's entry.
    QString menuTitle() const {
        return hasController() ? QStringLiteral("Check for Updates\u2026")
                               : QStringLiteral("Updates are configured in release builds");
    }
    bool menuEnabled() const { return hasController() && canCheckForUpdates(); }
};

}  // namespace tarnwick
