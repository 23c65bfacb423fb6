#pragma once

#include <QDBusConnection>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <memory>

namespace tarnwick::test {

// One Notify call as the server received it.
struct ReceivedNotification {
    uint id = 0;
    QString appName;
    QString summary;
    QString body;
    QStringList actions;  // key, title, key, title...
    QVariantMap hints;
};

class FakeNotificationService;

// A notification server on the session bus (org.freedesktop.Notifications) running on a thread
// of its own with a connection of its own, as a real server would be a separate peer. It records
// every Notify call and can send the signals a user's click makes a real server send.
class FakeNotificationServer {
public:
    // Starts serving; `withActions` and `withBodyMarkup` choose whether "actions" and
    // "body-markup" are among the capabilities.
    explicit FakeNotificationServer(bool withActions = true, bool withBodyMarkup = false);
    ~FakeNotificationServer();

    bool isRegistered() const { return registered_; }
    std::vector<ReceivedNotification> received() const;

    // Emits ActionInvoked(id, key) and then NotificationClosed(id, 2), as a click does.
    void invoke(uint id, const QString& actionKey);
    // Leaves the bus: the service name is released and later calls fail.
    void vanish();

private:
    QThread thread_;
    FakeNotificationService* service_ = nullptr;
    bool registered_ = false;
};

}  // namespace tarnwick::test
