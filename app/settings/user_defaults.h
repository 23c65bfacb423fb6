#pragma once

#include <QDateTime>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/settings/settings_file.h"
#include "core/common/reference_date.h"

namespace tarnwick {

// Typed access to the application's user defaults (a QSettings store in the JSON settings
// format, which keeps each value's kind). Every write is flushed at once, so quitting has nothing
// left to save. Reads are forgiving: a value of the wrong kind reads as absent, because the file
// is hand-editable. A value equal to the stored one is not written at all.
class UserDefaults {
public:
    // Uses (does not own) `settings`; it must outlive this object.
    explicit UserDefaults(QSettings& settings) : settings_(settings) {}

    bool contains(const QString& key) const { return settings_.contains(key); }
    QVariant raw(const QString& key) const { return settings_.value(key); }

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    QStringList stringList(const QString& key) const;  // empty when absent or of another type
    std::optional<WallTime> dateValue(const QString& key) const;
    // A dictionary of dates; anything else (or any entry that is not a date) reads as empty.
    std::map<std::string, WallTime> dateMap(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void setBool(const QString& key, bool value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    void setDate(const QString& key, WallTime value);
    void setDateMap(const QString& key, const std::map<std::string, WallTime>& value);
    void remove(const QString& key);

    QSettings& settings() { return settings_; }

    // Told once, with a sentence naming the file, when a save fails (the file or its folder
    // cannot be written); QSettings keeps the first error, so later failures are the same one.
    std::function<void(const QString& problem)> onSaveFailed;
    // Told when the file on disk turned unreadable while running (a hand edit cut short, a file
    // of another writer, a named pipe): it was set aside as at start-up, and every setting this
    // copy holds is saved anew; nothing is lost.
    std::function<void(const UnreadableSettings& unreadable)> onSetAside;

private:
    void write(const QString& key, const QVariant& value);
    void flush();

    QSettings& settings_;
    bool saveFailureTold_ = false;
};

}  // namespace tarnwick
