/*
 * Keeps the user's choices in memory, backed by the user defaults. The constructor loads each
 * field with a fallback and moves the legacy autopilot flag over to the mode's key. After that
 * each setter updates the field, stores it and then emits its signal, so a listener that reads the
 * getter sees the new value. Setters do not compare with the old value, so setting the same one
 * again also stores and signals.
 */
#include "app/settings/app_settings.h"

#include "app/settings/settings_keys.h"

namespace tarnwick {

AppSettings::AppSettings(UserDefaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults) {
    notificationsEnabled_ = defaults_.boolValue(keys::notificationsEnabled).value_or(true);
    criticalNotificationsOnly_ =
        defaults_.boolValue(keys::criticalNotificationsOnly).value_or(false);
    keptProfileNames_ = defaults_.stringList(keys::keptProfileNames);
    const auto storedMode = defaults_.stringValue(keys::autopilotMode);
    // The view passed below points into this string, so it needs a name that outlives the call.
    const std::string storedModeText = storedMode.value_or(QString()).toStdString();
    autopilotMode_ = migrateAutopilotMode(
        storedMode ? std::optional<std::string_view>(storedModeText) : std::nullopt,
        defaults_.boolValue(keys::autopilotEnabledLegacy).value_or(false));
    // A missing value and one that is not recognised both end as memoryUsed.
    const auto display = defaults_.stringValue(keys::menuBarDisplay);
    menuBarDisplay_ =
        menuBarDisplayFromStored(display.value_or(QString())).value_or(MenuBarDisplay::memoryUsed);
    // The legacy flag is read once: from now on the mode's own key decides.
    if (defaults_.contains(keys::autopilotEnabledLegacy))
        defaults_.remove(keys::autopilotEnabledLegacy);
    // Stored even if the user never chose a mode: with the legacy flag removed, the next start
    // could not work out the migrated mode again.
    defaults_.setString(keys::autopilotMode, QString::fromUtf8(storedText(autopilotMode_)));
}

void AppSettings::setAutopilotMode(AutopilotMode value) {
    autopilotMode_ = value;
    defaults_.setString(keys::autopilotMode, QString::fromUtf8(storedText(value)));
    Q_EMIT autopilotModeChanged(value);
}

void AppSettings::setNotificationsEnabled(bool value) {
    notificationsEnabled_ = value;
    defaults_.setBool(keys::notificationsEnabled, value);
    Q_EMIT notificationsEnabledChanged(value);
}

void AppSettings::setCriticalNotificationsOnly(bool value) {
    criticalNotificationsOnly_ = value;
    defaults_.setBool(keys::criticalNotificationsOnly, value);
    Q_EMIT criticalNotificationsOnlyChanged(value);
}

void AppSettings::setKeptProfileNames(const QStringList& names) {
    keptProfileNames_ = names;
    defaults_.setStringList(keys::keptProfileNames, names);
    Q_EMIT keptProfileNamesChanged(names);
}

void AppSettings::setMenuBarDisplay(MenuBarDisplay value) {
    menuBarDisplay_ = value;
    defaults_.setString(keys::menuBarDisplay, storedText(value));
    Q_EMIT menuBarDisplayChanged(value);
}

QString AppSettings::keptProfileText() const { return keptProfileNames_.join(QLatin1Char('\n')); }

// Goes through the list setter, so the parsed names are stored and announced like any other
// change.
void AppSettings::setKeptProfileText(const QString& text) {
    setKeptProfileNames(parseKeptProfileText(text));
}

QStringList parseKeptProfileText(const QString& text) {
    QStringList out;
    QString piece;
    // Ends the current piece and keeps it only if something is left after trimming. A CR LF pair
    // therefore adds no blank name: the LF just closes an empty piece.
    auto take = [&] {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty()) out.append(trimmed);
        piece.clear();
    };
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Line feed, vertical tab, form feed, carriage return, next line, line and paragraph
        // separators: every character Unicode treats as a line break.
        const bool isBreak = (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
        if (isBreak) {
            take();
        } else {
            piece.append(c);
        }
    }
    // The last line may have no break after it. For example, "a", CR, LF, " b " gives "a" and "b",
    // the second one added here.
    take();
    return out;
}

}  // namespace tarnwick
