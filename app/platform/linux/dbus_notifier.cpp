#include "app/platform/linux/dbus_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace tarnwick {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// How many posts are remembered for their answers; the oldest are forgotten beyond this, so a
// long run with a server that never reports closes cannot grow without bound.
constexpr int kMaxKnown = 256;

QDBusMessage methodCall(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

}  // namespace

std::unique_ptr<Notifier> makePlatformNotifier(QObject* parent) {
    return std::make_unique<DBusNotifier>(QDBusConnection::sessionBus(), parent);
}

DBusNotifier::DBusNotifier(QDBusConnection connection, QObject* parent)
    : Notifier(parent), connection_(std::move(connection)) {
    if (!connection_.isConnected()) return;
    // Naming the service makes the bus deliver these signals only from its current owner.
    connection_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                        SLOT(onActionInvoked(uint, QString)));
    connection_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                        SLOT(onNotificationClosed(uint, uint)));
}

bool DBusNotifier::isAvailable() const { return connection_.isConnected(); }

void DBusNotifier::requestAuthorization(std::function<void(QString, bool)> done) {
    // The desktop asks nobody for permission: reaching a server is the whole answer.
    auto* watcher = new QDBusPendingCallWatcher(
        connection_.asyncCall(methodCall(QStringLiteral("GetServerInformation"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(done)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusMessage reply = w->reply();
                if (reply.type() == QDBusMessage::ErrorMessage) {
                    done(reply.errorMessage(), false);
                } else {
                    done(QString(), true);
                }
            });
}

void DBusNotifier::post(const QString& requestId, const QString& title, const QString& body,
                        const QList<NotificationButton>& buttons) {
    auto* watcher = new QDBusPendingCallWatcher(
        connection_.asyncCall(methodCall(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, requestId, title, body, buttons](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                QDBusPendingReply<QStringList> reply = *w;
                if (reply.isError()) {
                    Q_EMIT deliveryFailed(requestId, reply.error().message());
                    return;
                }
                notify(requestId, title, body, buttons,
                       reply.value().contains(QStringLiteral("actions")));
            });
}

void DBusNotifier::notify(const QString& requestId, const QString& title, const QString& body,
                          const QList<NotificationButton>& buttons, bool withActions) {
    QStringList actions;
    if (withActions) {
        actions << QString::fromLatin1(kDefaultAction) << QStringLiteral("Open Pellmark");
        for (const auto& b : buttons) actions << b.identifier << b.title;
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    QDBusMessage call = methodCall(QStringLiteral("Notify"));
    call << QStringLiteral("Pellmark") << uint(0) << QString() << title << body << actions << hints
         << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, requestId](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                QDBusPendingReply<uint> reply = *w;
                if (reply.isError()) {
                    Q_EMIT deliveryFailed(requestId, reply.error().message());
                    return;
                }
                if (requestByServerId_.size() >= kMaxKnown) {
                    requestByServerId_.erase(requestByServerId_.begin());
                }
                requestByServerId_.insert(reply.value(), requestId);
            });
}

void DBusNotifier::onActionInvoked(uint id, const QString& actionKey) {
    auto it = requestByServerId_.find(id);
    if (it == requestByServerId_.end()) return;
    const QString requestId = it.value();
    requestByServerId_.erase(it);
    Q_EMIT responded(requestId, actionKey);
}

void DBusNotifier::onNotificationClosed(uint id, uint reason) {
    Q_UNUSED(reason);
    requestByServerId_.remove(id);
}

}  // namespace tarnwick
