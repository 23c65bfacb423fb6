#pragma once

#include <QDBusConnection>
#include <QMap>
#include <QSet>

#include "app/platform/notifier.h"

namespace tarnwick {

// freedesktop notifications (org.freedesktop.Notifications) over the session bus. Buttons become
// actions, and the body click is the "default" action; both are offered only when the server
// lists the "actions" capability, which is asked before every post because servers come and go.
// Answers are accepted only from the current owner of the service name, and only for ids that
// server gave back for this process's own posts. With a `postedIdsFile` the ids of the posts still
// open are kept there too, so that an answer to one from an earlier run is recognised as ours
// (and told apart from other applications' notifications, whose answers the bus also delivers).
// The file belongs in the session's runtime folder, which lives as long as the server's ids do.
class DBusNotifier final : public Notifier {
    Q_OBJECT
public:
    explicit DBusNotifier(QDBusConnection connection, QString postedIdsFile = QString(),
                          QObject* parent = nullptr);

    bool isAvailable() const override;

    // `text` with "&", "<" and ">" written as entities, for a server that reads body markup.
    static QString markupEscaped(const QString& text);
    void requestAuthorization(std::function<void(QString error, bool granted)> done) override;
    void post(const QString& requestId, const QString& title, const QString& body,
              const QList<NotificationButton>& buttons, NotificationUrgency urgency) override;

    // The number of posts whose answers are still awaited (for tests).
    int knownCount() const { return requestByServerId_.size(); }

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    void notify(const QString& requestId, const QString& title, const QString& body,
                const QList<NotificationButton>& buttons, NotificationUrgency urgency,
                bool withActions);
    void savePostedIds() const;

    QDBusConnection connection_;
    QString postedIdsFile_;
    QMap<uint, QString> requestByServerId_;  // server ids grow, so the first is the oldest
    QSet<uint> earlierIds_;                  // posted by earlier runs and not yet answered
};

}  // namespace tarnwick
