#include "app/platform/linux/local_instance_channel.h"

#include <unistd.h>

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace tarnwick {

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");
constexpr int kConnectTimeoutMs = 1000;

}  // namespace

std::unique_ptr<InstanceChannel> makePlatformInstanceChannel(QObject* parent) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return std::make_unique<LocalInstanceChannel>(folder, parent);
}

LocalInstanceChannel::LocalInstanceChannel(QString folder, QObject* parent)
    : InstanceChannel(parent),
      folder_(std::move(folder)),
      lock_(folder_ + QStringLiteral("/pellmark-tarnwick.lock")) {
    // Only a dead holder makes the lock stale, never its age: the running copy holds it for days.
    lock_.setStaleLockTime(0);
}

LocalInstanceChannel::~LocalInstanceChannel() {
    if (server_) server_->close();
    if (claimed_) lock_.unlock();
}

std::vector<pid_t> LocalInstanceChannel::runningCopies() {
    if (!claimed_ && holder_ == 0) {
        QDir().mkpath(folder_);
        if (lock_.tryLock(0)) {
            claimed_ = true;
            listen();
        } else if (lock_.error() == QLockFile::LockFailedError) {
            qint64 pid = 0;
            QString host, app;
            if (lock_.getLockInfo(&pid, &host, &app) && pid > 0) holder_ = static_cast<pid_t>(pid);
        }
    }
    std::vector<pid_t> pids;
    if (holder_ > 0) pids.push_back(holder_);
    if (claimed_) pids.push_back(::getpid());
    return pids;
}

bool LocalInstanceChannel::activate(pid_t pid) {
    if (pid != holder_ || pid <= 0) return false;
    QLocalSocket socket;
    socket.connectToServer(folder_ + QStringLiteral("/pellmark-tarnwick.socket"));
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    socket.write(kActivate);
    const bool written = socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return written;
}

void LocalInstanceChannel::listen() {
    const QString name = folder_ + QStringLiteral("/pellmark-tarnwick.socket");
    // A socket file left by a crashed copy would make listen() fail; the lock says it is ours now.
    QLocalServer::removeServer(name);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) return;
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Only the one known request is honoured; anything else is ignored.
                if (socket->canReadLine() && socket->readLine() == kActivate) {
                    Q_EMIT activationRequested();
                }
            });
        }
    });
}

}  // namespace tarnwick
