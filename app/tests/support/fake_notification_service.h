/*
 * Declares the bus-facing half of the notification server: incoming calls arrive as slots on the
 * server's thread, and the answers of a user leave as signals. The slot and signal names and their
 * argument types are what Qt puts on the bus, so changing one changes the interface a client sees.
 */
#pragma once

#include <QDBusConnection>
#include <QMutex>
#include <QObject>
#include <vector>

#include "support/fake_notification_server.h"

namespace tarnwick::test {

// The object exported at /org/freedesktop/Notifications; lives on the server's thread.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    FakeNotificationService(bool withActions, bool withBodyMarkup, QString connectionName);

    // Called straight from the test's thread, unlike start, emitClick and leave.
    std::vector<ReceivedNotification> received() const;

public Q_SLOTS:
    QStringList GetCapabilities();
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);
    // Qt D-Bus sends the non-const reference arguments back as further return values after the
    // name.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

    // Called on the server thread by the test.
    bool start();
    void emitClick(uint id, const QString& actionKey);
    void leave();

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    bool withActions_;
    bool withBodyMarkup_;
    QString connectionName_;
    // Guards received_ and nextId_; mutable so that the const received can lock it.
    mutable QMutex mutex_;
    std::vector<ReceivedNotification> received_;
    uint nextId_ = 1;
    bool left_ = false;
};

}  // namespace tarnwick::test
