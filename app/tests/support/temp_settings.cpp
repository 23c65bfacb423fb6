/*
 * Owns a settings file together with the QSettings and UserDefaults opened on it, and can close
 * and reopen the pair to imitate a restart.
 */
#include "support/temp_settings.h"

#include <QFile>

#include "app/settings/json_settings_format.h"

namespace tarnwick::test {

TempSettings::TempSettings() { reopen(); }

void TempSettings::reopen() {
    // UserDefaults was built on *settings_, so it has to go first.
    defaults_.reset();
    settings_.reset();
    settings_ = std::make_unique<QSettings>(path(), jsonSettingsFormat());
    defaults_ = std::make_unique<UserDefaults>(*settings_);
}

void TempSettings::replaceFile(const QByteArray& text) {
    defaults_.reset();
    settings_.reset();
    // Raised after the old QSettings is gone, so its last write lands in the old file and not in
    // the new one.
    ++generation_;
    QFile file(path());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text);
    file.close();
    reopen();
}

}  // namespace tarnwick::test

namespace tarnwick::test {

QByteArray TempSettings::fileText() {
    // Pending changes may still be in memory; syncing brings them into the file before it is read.
    settings_->sync();
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void TempSettings::nextRun() { replaceFile(fileText()); }

}  // namespace tarnwick::test
