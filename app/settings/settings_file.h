#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace tarnwick {

// Where the user defaults live: "Pellmark/Tarnwick.json" in the XDG config home, the file
// QSettings uses for the organisation "Pellmark" and the application "Tarnwick" in the JSON
// settings format.
QString userSettingsFilePath();

// What was done about a settings file that could not be read.
struct UnreadableSettings {
    QString path;       // the settings file
    QString why;        // what is wrong with it
    QString keptAs;     // where it is now; empty when it could not be moved
    QString moveError;  // why it could not be moved
    // Found at a save while running (not at start-up): the settings held in memory are kept and
    // saved anew, not the defaults.
    bool whileRunning = false;

    // The system log's line, with the paths and the reason.
    QString logLine() const;
    // What the user is told once, in a notification.
    QString notice() const;
};

// Run before the settings are opened. A settings file that is there but cannot be read as
// settings (cut short, not JSON, not an object, no regular file, too large to be settings, or
// unreadable) would be read as empty and replaced by the first save, losing every choice in it:
// it is renamed aside instead, to "Tarnwick.unreadable-<UTC date and time>.json" in its folder, so
// nothing is lost and the application starts from the defaults. nullopt when the file is missing,
// empty or fine.
std::optional<UnreadableSettings> setAsideUnreadableSettings(const QString& path,
                                                             const QDateTime& now);

}  // namespace tarnwick
