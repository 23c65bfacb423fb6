#pragma once

#include <QDBusConnection>
#include <QMap>

#include "app/platform/notifier.h"

namespace tarnwick {

// freedesktop notifications (org.freedesktop.Notifications) over the session bus. Buttons become
// actions, and the body click is the "default" action; both are offered only when the server
// lists the "actions" capability, which is asked before every post because servers come and go.
// Answers are accepted only from the current owner of the service name, and only for ids that
// server gave back for this process's own posts.
class DBusNotifier final : public Notifier {
    Q_OBJECT
public:
    explicit DBusNotifier(QDBusConnection connection, QObject* parent = nullptr);

    bool isAvailable() const override;
    void requestAuthorization(std::function<void(QString error, bool granted)> done) override;
    void post(const QString& requestId, const QString& title, const QString& body,
              const QList<NotificationButton>& buttons) override;

    // The number of posts whose answers are still awaited (for tests).
    int knownCount() const { return requestByServerId_.size(); }

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    void notify(const QString& requestId, const QString& title, const QString& body,
                const QList<NotificationButton>& buttons, bool withActions);

    QDBusConnection connection_;
    QMap<uint, QString> requestByServerId_;  // server ids grow, so the first is the oldest
};

}  // namespace tarnwick
