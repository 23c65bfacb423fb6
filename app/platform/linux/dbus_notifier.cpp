/*
 * Notifications are posted over D-Bus in two asynchronous steps, and the answers are matched back
 * to their requests by server id. post() asks for the server's capabilities, then notify() sends
 * the message shaped to them; the id in the reply goes into requestByServerId_. The signal slots
 * look an id up there first and then in earlierIds_, which was loaded from the file at
 * construction. Whenever either collection changes, savePostedIds() rewrites the file, so the next
 * run can recognise what is still open. Failures of either step surface as deliveryFailed.
 */
#include "app/platform/linux/dbus_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVariantMap>
#include <algorithm>

namespace tarnwick {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// How many posts are remembered for their answers; the oldest are forgotten beyond this, so a
// long run with a server that never reports closes cannot grow without bound.
constexpr int kMaxKnown = 256;

// A list of ids is a few KiB at most; anything larger is not ours to read.
constexpr qint64 kPostedIdsFileLimit = 64 * 1024;

QDBusMessage methodCall(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// A missing, oversized or unreadable file gives an empty set, and lines that are not a positive
// number are skipped: "7", "", "abc", "0", "7" yields just 7. Zero is never a valid notification
// id.
QSet<uint> readPostedIds(const QString& path) {
    QSet<uint> ids;
    if (path.isEmpty()) return ids;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kPostedIdsFileLimit) return ids;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return ids;
    for (const QByteArray& line : file.read(kPostedIdsFileLimit).split('\n')) {
        bool ok = false;
        const uint id = line.trimmed().toUInt(&ok);
        if (ok && id != 0) ids.insert(id);
    }
    return ids;
}

}  // namespace

std::unique_ptr<Notifier> makePlatformNotifier(QObject* parent) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return std::make_unique<DBusNotifier>(
        QDBusConnection::sessionBus(),
        runtime.isEmpty() ? QString() : runtime + QStringLiteral("/pellmark-notification-ids"),
        parent);
}

// earlierIds_ is read through postedIdsFile_, so that member must stay declared before it in the
// class; initialisation follows declaration order.
DBusNotifier::DBusNotifier(QDBusConnection connection, QString postedIdsFile, QObject* parent)
    : Notifier(parent),
      connection_(std::move(connection)),
      postedIdsFile_(std::move(postedIdsFile)),
      earlierIds_(readPostedIds(postedIdsFile_)) {
    if (!connection_.isConnected()) return;
    // Naming the service makes the bus deliver these signals only from its current owner.
    connection_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                        SLOT(onActionInvoked(uint, QString)));
    // Slots given through SLOT are matched by text at run time: renaming one or changing its
    // argument types still compiles, but its signals no longer arrive.
    connection_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                        SLOT(onNotificationClosed(uint, uint)));
}

QString DBusNotifier::markupEscaped(const QString& text) {
    QString out = text;
    // Ampersands must go first. Replaced last, the one in a freshly written "&lt;" would be
    // escaped again, and the reader would see "&lt;" instead of "<".
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return out;
}

bool DBusNotifier::isAvailable() const { return connection_.isConnected(); }

void DBusNotifier::requestAuthorization(std::function<void(QString, bool)> done) {
    // The desktop asks nobody for permission: reaching a server is the whole answer.
    auto* watcher = new QDBusPendingCallWatcher(
        connection_.asyncCall(methodCall(QStringLiteral("GetServerInformation"))), this);
    // `done` runs later from the event loop, not before this method returns, and not at all if the
    // notifier is destroyed first.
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
                        const QList<NotificationButton>& buttons, NotificationUrgency urgency) {
    auto* watcher = new QDBusPendingCallWatcher(
        connection_.asyncCall(methodCall(QStringLiteral("GetCapabilities"))), this);
    // The arguments are captured by value because the reply arrives after post() has returned.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, requestId, title, body, buttons, urgency](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                QDBusPendingReply<QStringList> reply = *w;
                if (reply.isError()) {
                    Q_EMIT deliveryFailed(requestId, reply.error().message());
                    return;
                }
                const QStringList capabilities = reply.value();
                // A server that renders markup in bodies reads "<", ">" and "&" as markup: names
                // of processes and profiles (anyone's text) are escaped for it, so they always
                // show as written.
                const QString shown = capabilities.contains(QStringLiteral("body-markup"))
                                          ? DBusNotifier::markupEscaped(body)
                                          : body;
                notify(requestId, title, shown, buttons, urgency,
                       capabilities.contains(QStringLiteral("actions")));
            });
}

void DBusNotifier::notify(const QString& requestId, const QString& title, const QString& body,
                          const QList<NotificationButton>& buttons, NotificationUrgency urgency,
                          bool withActions) {
    QStringList actions;
    if (withActions) {
        // The server expects one flat list of alternating keys and labels: two buttons make six
        // strings, the default pair included.
        actions << QString::fromLatin1(kDefaultAction) << tr("Open Pellmark");
        for (const auto& b : buttons) actions << b.identifier << b.title;
    }
    QVariantMap hints;
    // The notification server's urgency byte: 1 normal, 2 critical.
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue<uchar>(urgency == NotificationUrgency::critical ? 2 : 1));
    QDBusMessage call = methodCall(QStringLiteral("Notify"));
    // The argument order and D-Bus types are fixed by the Notify method, hence the explicit uint
    // and int. Id 0 replaces no existing notification, and -1 leaves the expiry time to the
    // server.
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
                // Making room before the insert keeps the map at 256 entries or fewer. A later
                // answer to the dropped id is ignored like a stranger's.
                if (requestByServerId_.size() >= kMaxKnown) {
                    requestByServerId_.erase(requestByServerId_.begin());
                }
                requestByServerId_.insert(reply.value(), requestId);
                savePostedIds();
            });
}

void DBusNotifier::onActionInvoked(uint id, const QString& actionKey) {
    auto it = requestByServerId_.find(id);
    if (it == requestByServerId_.end()) {
        // Only ids survive between runs, not request ids, so an answer to an earlier post can pass
        // on nothing but the action key.
        if (earlierIds_.remove(id)) {
            savePostedIds();
            Q_EMIT earlierResponded(actionKey);
        }
        return;  // another application's notification
    }
    // Copied out before erase() invalidates the iterator. The entry is gone before the signal is
    // emitted, so a repeated action for the same id is not reported twice.
    const QString requestId = it.value();
    requestByServerId_.erase(it);
    savePostedIds();
    Q_EMIT responded(requestId, actionKey);
}

void DBusNotifier::onNotificationClosed(uint id, uint reason) {
    Q_UNUSED(reason);
    const bool known = requestByServerId_.remove(id) > 0;
    // The removal stands first so that it is not skipped: with `known` on the left, || would
    // short-circuit past it. Closures of other applications' notifications match neither
    // collection and cause no write.
    if (earlierIds_.remove(id) || known) savePostedIds();
}

void DBusNotifier::savePostedIds() const {
    if (postedIdsFile_.isEmpty()) return;
    QByteArray text;
    // The earlier runs' ids first, then this run's, bounded like this run's own memory.
    QList<uint> ids(earlierIds_.cbegin(), earlierIds_.cend());
    // A QSet has no defined order, so the ids are sorted to put the lowest, taken as the oldest,
    // at the front where the trim cuts.
    std::sort(ids.begin(), ids.end());
    ids.append(requestByServerId_.keys());
    // Keeps the tail: with 100 earlier ids and 200 of this run, the 44 lowest earlier ones are
    // left out of the file, and 56 + 200 remain.
    if (ids.size() > kMaxKnown) ids = ids.mid(ids.size() - kMaxKnown);
    for (uint id : ids) text += QByteArray::number(id) + '\n';
    // QSaveFile replaces the old file only on commit(), so a failed write leaves the previous list
    // whole instead of a half-written one.
    QSaveFile file(postedIdsFile_);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(text);
    file.commit();
}

}  // namespace tarnwick
