#include "app/platform/linux/local_instance_channel.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "support/test_application.h"

namespace tarnwick {
namespace {

TEST(LocalInstanceChannel, TheFirstCopyClaimsAndASecondOneFindsAndActivatesIt) {
    QTemporaryDir dir;
    LocalInstanceChannel first(dir.path());
    EXPECT_EQ(first.runningCopies(), std::vector<pid_t>{::getpid()});
    QSignalSpy activations(&first, &InstanceChannel::activationRequested);

    LocalInstanceChannel second(dir.path());
    const auto copies = second.runningCopies();
    ASSERT_EQ(copies, std::vector<pid_t>{::getpid()}) << "the holder, recorded in the lock";
    EXPECT_TRUE(second.activate(copies.front()));
    EXPECT_TRUE(test::waitUntil([&] { return activations.count() == 1; }));
    EXPECT_FALSE(second.activate(12345678)) << "only the holder it found";
}

TEST(LocalInstanceChannel, OnlyTheKnownRequestActivates) {
    QTemporaryDir dir;
    LocalInstanceChannel first(dir.path());
    first.runningCopies();
    QSignalSpy activations(&first, &InstanceChannel::activationRequested);
    QLocalSocket socket;
    socket.connectToServer(dir.filePath(QStringLiteral("pellmark-tarnwick.socket")));
    ASSERT_TRUE(socket.waitForConnected(1000));
    socket.write("quit\n");
    socket.waitForBytesWritten(1000);
    test::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(activations.count(), 0);
}

TEST(LocalInstanceChannel, ALockLeftByADeadCopyDoesNotBlockTheNextStart) {
    QTemporaryDir dir;
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    QFile lock(dir.filePath(QStringLiteral("pellmark-tarnwick.lock")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(dead) + "\n" + QCoreApplication::applicationName().toUtf8() +
               "\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    LocalInstanceChannel next(dir.path());
    EXPECT_EQ(next.runningCopies(), std::vector<pid_t>{::getpid()});
}

TEST(LocalInstanceChannel, AfterTheFirstCopyQuitsTheNextOneClaims) {
    QTemporaryDir dir;
    {
        LocalInstanceChannel first(dir.path());
        first.runningCopies();
    }
    LocalInstanceChannel next(dir.path());
    EXPECT_EQ(next.runningCopies(), std::vector<pid_t>{::getpid()});
}

}  // namespace
}  // namespace tarnwick
