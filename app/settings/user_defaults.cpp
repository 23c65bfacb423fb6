#include "app/settings/user_defaults.h"

#include "app/clock.h"

#include <QVariantMap>
#include <chrono>

namespace tarnwick {

namespace {

std::optional<WallTime> asDate(const QVariant& v) {
    if (v.typeId() != QMetaType::QDateTime) return std::nullopt;
    const QDateTime dt = v.toDateTime();
    if (!dt.isValid()) return std::nullopt;
    return fromQDateTime(dt);
}

}  // namespace

std::optional<bool> UserDefaults::boolValue(const QString& key) const {
    const QVariant v = settings_.value(key);
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    return std::nullopt;
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const {
    const QVariant v = settings_.value(key);
    if (v.typeId() == QMetaType::QString) return v.toString();
    return std::nullopt;
}

QStringList UserDefaults::stringList(const QString& key) const {
    const QVariant v = settings_.value(key);
    if (v.typeId() == QMetaType::QStringList) return v.toStringList();
    return {};
}

std::optional<WallTime> UserDefaults::dateValue(const QString& key) const {
    return asDate(settings_.value(key));
}

std::map<std::string, WallTime> UserDefaults::dateMap(const QString& key) const {
    const QVariant v = settings_.value(key);
    if (v.typeId() != QMetaType::QVariantMap) return {};
    std::map<std::string, WallTime> out;
    const QVariantMap map = v.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const auto date = asDate(it.value());
        if (!date) return {};
        out.emplace(it.key().toStdString(), *date);
    }
    return out;
}

void UserDefaults::setValue(const QString& key, const QVariant& value) { write(key, value); }

void UserDefaults::setBool(const QString& key, bool value) { write(key, QVariant(value)); }

void UserDefaults::setString(const QString& key, const QString& value) {
    write(key, QVariant(value));
}

void UserDefaults::setStringList(const QString& key, const QStringList& value) {
    write(key, QVariant(value));
}

void UserDefaults::setDate(const QString& key, WallTime value) {
    write(key, QVariant(toQDateTime(value)));
}

void UserDefaults::setDateMap(const QString& key, const std::map<std::string, WallTime>& value) {
    QVariantMap map;
    for (const auto& [k, t] : value) map.insert(QString::fromStdString(k), toQDateTime(t));
    write(key, map);
}

void UserDefaults::remove(const QString& key) {
    if (!settings_.contains(key)) return;
    settings_.remove(key);
    flush();
}

void UserDefaults::write(const QString& key, const QVariant& value) {
    // An unchanged value is not written: the file is neither rewritten nor synced for it, so
    // state that is set after every refresh costs no disk traffic while it stays the same.
    if (settings_.contains(key)) {
        const QVariant current = settings_.value(key);
        if (current.typeId() == value.typeId() && current == value) return;
    }
    settings_.setValue(key, value);
    flush();
}

void UserDefaults::flush() {
    // QSettings reads the file again at every save when it changed on disk, and would keep only
    // what changed here from an unreadable one (or wait for ever on a named pipe): the file is
    // read carefully first, and one that cannot be read is set aside with everything this copy
    // holds written anew.
    const QString path = settings_.fileName();
    QSettings::SettingsMap held;
    for (const QString& key : settings_.allKeys()) held.insert(key, settings_.value(key));
    if (auto unreadable = setAsideUnreadableSettings(path, QDateTime::currentDateTimeUtc())) {
        unreadable->whileRunning = true;
        if (onSetAside) onSetAside(*unreadable);
        // Not moved aside: writing now would replace it; the settings stay in memory.
        if (unreadable->keptAs.isEmpty()) return;
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            settings_.setValue(it.key(), it.value());
    }
    settings_.sync();
    if (settings_.status() != QSettings::AccessError || saveFailureTold_) return;
    saveFailureTold_ = true;
    if (onSaveFailed) {
        onSaveFailed(QStringLiteral("could not save the settings to %1: the file or its folder "
                                    "cannot be written")
                         .arg(settings_.fileName()));
    }
}

}  // namespace tarnwick
