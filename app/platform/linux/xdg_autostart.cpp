#include "app/platform/linux/xdg_autostart.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/common/atomic_file.h"

namespace tarnwick {

std::unique_ptr<LoginItem> makePlatformLoginItem(const QString& executablePath) {
    return std::make_unique<XdgAutostart>(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), executablePath);
}

XdgAutostart::XdgAutostart(QString configHome, QString executablePath)
    : configHome_(std::move(configHome)), executablePath_(std::move(executablePath)) {}

QString XdgAutostart::entryPath() const {
    return configHome_ + QStringLiteral("/autostart/pellmark.desktop");
}

bool XdgAutostart::isEnabled() const {
    // Asked at every refresh of the menu: the entry is read again only when it changed. Only a
    // small regular file counts (read without waiting): a named pipe, a link to /dev/null or a
    // file of gigabytes in its place is no entry, so launching at login is off.
    const QByteArray path = QFile::encodeName(entryPath());
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        seen_.reset();
        return false;
    }
    const Seen now{info.st_dev,         info.st_ino,          info.st_size,
                   info.st_mtim.tv_sec, info.st_mtim.tv_nsec, false};
    if (seen_ && seen_->sameFile(now)) return seen_->enabled;
    seen_ = now;
    seen_->enabled = readEnabled(path.toStdString());
    return seen_->enabled;
}

bool XdgAutostart::readEnabled(const std::string& path) {
    const FileRead read = readRegularFile(path, kMaxEntryBytes);
    if (!read) return false;
    bool inEntry = false;
    bool enabled = true;
    for (const QString& raw : QString::fromUtf8(*read.bytes).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry) continue;
        if (line == QLatin1String("Hidden=true")) enabled = false;
        if (line == QLatin1String("X-GNOME-Autostart-enabled=false")) enabled = false;
    }
    return enabled;
}

std::optional<QString> XdgAutostart::setEnabled(bool enabled) {
    const QString path = entryPath();
    if (!enabled) {
        if (QFile::exists(path) && !QFile::remove(path)) {
            return QStringLiteral("could not remove %1").arg(path);
        }
        return std::nullopt;
    }
    const auto exec = desktopExecValue(executablePath_);
    if (!exec)
        return QStringLiteral("the application path cannot be started from an autostart entry");
    const QString text = QStringLiteral(
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Pellmark\n"
                             "Comment=Memory watchdog in the tray\n"
                             "Icon=io.github.brenlow.pellmark\n"
                             "Exec=%1\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n")
                             .arg(*exec);
    const QByteArray bytes = text.toUtf8();
    if (auto error = writeFileAtomically(path.toStdString(),
                                         std::string_view(bytes.constData(), bytes.size()))) {
        return QString::fromStdString(*error);
    }
    return std::nullopt;
}

std::optional<QString> desktopExecValue(const QString& path) {
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))) return std::nullopt;
    // Inside the quotes of an Exec argument, ", `, $ and \ take a backslash; then the whole value
    // is a desktop-entry string, where each backslash is written twice. A % starts a field code
    // and is written twice to stand for itself.
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace tarnwick
