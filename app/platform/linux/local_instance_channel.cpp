#include "app/platform/linux/local_instance_channel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

namespace tarnwick {

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");
constexpr int kConnectTimeoutMs = 1000;

}  // namespace

std::unique_ptr<InstanceChannel> makePlatformInstanceChannel(QObject* parent) {
    // The user's runtime folder; without one a folder of the user's own cache, never a folder
    // other users share (/tmp), where anyone could plant a lock that names a copy "already
    // running".
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                 QStringLiteral("/pellmark");
    }
    return std::make_unique<LocalInstanceChannel>(folder, parent);
}

bool LocalInstanceChannel::makePrivateFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    if (path.isEmpty()) return false;
    QDir().mkpath(QFileInfo(folder).absolutePath());
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid())
        return false;
    if ((info.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) return false;
    return true;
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
    if (!claimed_ && holder_ == 0 && !unguarded_) {
        // A folder that is not this user's alone could hold anyone's lock: no copy is looked
        // for there, and this one runs on its own.
        unguarded_ = !makePrivateFolder(folder_);
        if (unguarded_) return {::getpid()};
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
    if (claimed_ || unguarded_) pids.push_back(::getpid());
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
