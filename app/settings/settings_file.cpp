/*
 * Finds the settings file and moves it out of the way when it can't be read, so that its contents
 * are kept under another name. setAsideUnreadableSettings tests the file with the same reader
 * QSettings uses, then renames it and records the outcome. The record turns itself into a log line
 * and a notice for the user; in both, an empty keptAs means the move failed and moveError says
 * why.
 */
#include "app/settings/settings_file.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/settings/json_settings_format.h"
#include "core/common/atomic_file.h"

namespace tarnwick {

namespace {

// Settings are a few kilobytes; a file beyond this is no settings file of ours.
constexpr std::size_t kMaxSettingsBytes = 8u << 20;

// The first free "Tarnwick.unreadable-20261214-034500[-N].json" beside `path`.
QString asideName(const QString& path, const QDateTime& now) {
    const QFileInfo info(path);
    // completeBaseName drops only the last suffix, so Tarnwick.json gives the stem "Tarnwick".
    const QString stem =
        info.dir().filePath(info.completeBaseName() + QStringLiteral(".unreadable-") +
                            now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString candidate = stem + QStringLiteral(".json");
    // exists() follows links and is false for a dangling one, so links are tested separately;
    // otherwise the rename could replace one. A second file set aside within the same second gets
    // "-2".
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n) {
        candidate = stem + QStringLiteral("-%1.json").arg(n);
    }
    return candidate;
}

}  // namespace

QString userSettingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Pellmark/Tarnwick.json");
}

QString UnreadableSettings::logLine() const {
    QString line = QStringLiteral("[tarnwick] could not read the settings file: ") + why;
    if (!keptAs.isEmpty()) {
        return line + QStringLiteral("; kept it as ") + keptAs +
               (whileRunning ? QStringLiteral(" and saved the settings in use anew")
                             : QStringLiteral(" and started from the default settings"));
    }
    return line + QStringLiteral("; could not move it aside (") + moveError + QStringLiteral(")");
}

QString UnreadableSettings::notice() const {
    if (!keptAs.isEmpty() && whileRunning) {
        return QCoreApplication::translate(
                   "SettingsFile",
                   "Pellmark's settings file was changed into something it cannot read. It was "
                   "kept as %1 and your settings were saved anew.")
            .arg(QFileInfo(keptAs).fileName());
    }
    if (!keptAs.isEmpty()) {
        return QStringLiteral(
                   "Pellmark could not read its settings file and started with the default "
                   "settings. The old file was kept as %1.")
            .arg(QFileInfo(keptAs).fileName());
    }
    // One arg call fills both places at once. With two chained calls, a path containing "%2" would
    // have that part replaced by the error text.
    return QStringLiteral(
               "Pellmark could not read its settings file %1 and could not move it aside: %2. "
               "Settings you change may not be kept.")
        .arg(path, moveError);
}

std::optional<UnreadableSettings> setAsideUnreadableSettings(const QString& path,
                                                             const QDateTime& now) {
    const std::string file = path.toStdString();
    const FileRead read = readRegularFile(file, kMaxSettingsBytes);
    // No file is the normal state before the first save, so it isn't reported as a problem.
    if (read.problem == FileReadProblem::missing) return std::nullopt;

    UnreadableSettings out;
    out.path = path;
    if (read) {
        QByteArray bytes = QByteArray::fromStdString(*read.bytes);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QSettings::SettingsMap map;
        // An empty or blank file counts as readable here, because readJsonSettings accepts it, and
        // it stays in place.
        if (readJsonSettings(buffer, map)) return std::nullopt;
        out.why = path + QStringLiteral(" is not a complete JSON object");
    } else {
        // The file exists but its bytes could not be had, for instance because it is over
        // kMaxSettingsBytes. It is still moved aside below, like one with bad contents.
        out.why = QString::fromStdString(read.error);
    }
    const QString aside = asideName(path, now);
    // The new name is in the same directory, so the rename stays within one file system and the
    // contents are not copied.
    if (std::rename(file.c_str(), aside.toStdString().c_str()) == 0) {
        out.keptAs = aside;
    } else {
        out.moveError = QString::fromLocal8Bit(std::strerror(errno));
    }
    return out;
}

}  // namespace tarnwick
