/*
 * Serves the desktop notification interface on the session bus from a second thread, so a test can
 * watch its own process post notifications and answer them. The service object is created on the
 * test's thread, moved to the server thread, and then started, clicked and taken off the bus there
 * through blocking queued calls. Each such call returns once the work is done, so a test needs no
 * waiting of its own. The list of received notifications is the exception: it is read directly,
 * under a mutex.
 */
#include "support/fake_notification_server.h"

#include <QDBusConnectionInterface>
#include <QMetaObject>

#include "support/fake_notification_service.h"

namespace tarnwick::test {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
}  // namespace

FakeNotificationService::FakeNotificationService(bool withActions, bool withBodyMarkup,
                                                 QString connectionName)
    : withActions_(withActions),
      withBodyMarkup_(withBodyMarkup),
      connectionName_(std::move(connectionName)) {}

std::vector<ReceivedNotification> FakeNotificationService::received() const {
    // The test's thread reads while the server thread may be appending in Notify; the caller gets
    // a copy that later calls don't change.
    QMutexLocker lock(&mutex_);
    return received_;
}

QStringList FakeNotificationService::GetCapabilities() {
    QStringList caps{QStringLiteral("body")};
    if (withActions_) caps << QStringLiteral("actions");
    if (withBodyMarkup_) caps << QStringLiteral("body-markup");
    return caps;
}

uint FakeNotificationService::Notify(const QString& appName, uint, const QString&,
                                     const QString& summary, const QString& body,
                                     const QStringList& actions, const QVariantMap& hints, int) {
    QMutexLocker lock(&mutex_);
    ReceivedNotification n;
    // Ids count up from 1, and the id to replace is ignored, so a replacing call is recorded as a
    // further notification.
    n.id = nextId_++;
    n.appName = appName;
    n.summary = summary;
    n.body = body;
    n.actions = actions;
    n.hints = hints;
    received_.push_back(n);
    return n.id;
}

// The signal goes out for whatever id is passed, whether or not Notify handed it out.
void FakeNotificationService::CloseNotification(uint id) { Q_EMIT NotificationClosed(id, 3); }

QString FakeNotificationService::GetServerInformation(QString& vendor, QString& version,
                                                      QString& specVersion) {
    vendor = QStringLiteral("Pellmark tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake-notifications");
}

bool FakeNotificationService::start() {
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_);
    if (!bus.isConnected()) return false;
    if (!bus.registerObject(kPath, this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)) {
        return false;
    }
    // The name is claimed after the object is exported, so a peer that sees the service appear can
    // already call it.
    return bus.registerService(kService);
}

void FakeNotificationService::emitClick(uint id, const QString& actionKey) {
    Q_EMIT ActionInvoked(id, actionKey);
    Q_EMIT NotificationClosed(id, 2);
}

void FakeNotificationService::leave() {
    // Qt crashes when a disconnected connection is asked to unregister, so leave only once.
    if (left_) return;
    // A test that calls vanish gets here a second time from the server's destructor.
    left_ = true;
    QDBusConnection bus(connectionName_);
    bus.unregisterObject(kPath);
    bus.unregisterService(kService);
    QDBusConnection::disconnectFromBus(connectionName_);
}

FakeNotificationServer::FakeNotificationServer(bool withActions, bool withBodyMarkup) {
    // The address of this object keeps connection names apart when several servers exist at once
    // in the process.
    const QString name =
        QStringLiteral("fake-notification-server-%1").arg(reinterpret_cast<quintptr>(this));
    // Created without a parent, because Qt refuses to move an object that has one to another
    // thread.
    service_ = new FakeNotificationService(withActions, withBodyMarkup, name);
    service_->moveToThread(&thread_);
    thread_.start();
    // Waits for the result of start, so registered_ is settled when the constructor returns.
    QMetaObject::invokeMethod(
        service_, [this] { return service_->start(); }, Qt::BlockingQueuedConnection, &registered_);
}

FakeNotificationServer::~FakeNotificationServer() {
    // Both blocking calls must come before quit: they are run by the thread's event loop, and once
    // that has ended the caller would wait forever.
    QMetaObject::invokeMethod(
        service_, [this] { service_->leave(); }, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(
        service_, [this] { delete service_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    // Destroying a QThread that is still running aborts the program.
    thread_.wait();
}

std::vector<ReceivedNotification> FakeNotificationServer::received() const {
    return service_->received();
}

void FakeNotificationServer::invoke(uint id, const QString& actionKey) {
    QMetaObject::invokeMethod(
        service_, [this, id, actionKey] { service_->emitClick(id, actionKey); },
        Qt::BlockingQueuedConnection);
}

void FakeNotificationServer::vanish() {
    QMetaObject::invokeMethod(
        service_, [this] { service_->leave(); }, Qt::BlockingQueuedConnection);
}

}  // namespace tarnwick::test
