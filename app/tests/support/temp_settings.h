#pragma once

#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "app/settings/user_defaults.h"

namespace tarnwick::test {

// User defaults on a settings file (the application's JSON format) in a fresh temporary folder.
class TempSettings {
public:
    TempSettings();

    // A new file name for every replaced file: QSettings caches files per name within a process.
    QString path() const {
        return dir_.filePath(QStringLiteral("Tarnwick-%1.json").arg(generation_));
    }
    QSettings& settings() { return *settings_; }
    UserDefaults& defaults() { return *defaults_; }
    // Writes `text` as the file's contents and reopens it, as a later run would read it.
    void replaceFile(const QByteArray& text);
    // Reopens what was written so far as a later run would see it (types as the file holds them).
    void nextRun();
    QByteArray fileText();

private:
    void reopen();

    QTemporaryDir dir_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<UserDefaults> defaults_;
    int generation_ = 0;
};

}  // namespace tarnwick::test
