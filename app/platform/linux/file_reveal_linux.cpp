/*
 * Asks the desktop's file manager over the session bus to show a file, and falls back to opening
 * the containing folder. The call is asynchronous, so the function returns before the outcome is
 * known and reports nothing to its caller.
 */
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "app/platform/file_reveal.h"

namespace tarnwick {

void revealInFileManager(const QString& path) {
    // Worked out now for the fallback: "/home/u/a.txt" gives "/home/u".
    const QString folder = QFileInfo(path).absolutePath();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000));
    // The watcher has no parent, so this handler must free it. An error includes no answer within
    // 5000 ms.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder](QDBusPendingCallWatcher* w) {
                         // No file manager on the bus: the folder alone is the next best thing.
                         if (w->isError()) QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
                         w->deleteLater();
                     });
}

}  // namespace tarnwick
