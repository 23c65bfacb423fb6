/*
 * Plays several copies of the application inside one process, each a LocalInstanceChannel on a
 * temporary folder. A copy first calls runningCopies(), which either claims the folder or finds
 * the holder, and then activate() asks a found holder to come forward, which shows as
 * activationRequested on the holder's channel. Since the copies share a process, claiming and
 * finding both yield this pid, and only the result of activate() tells them apart.
 */
#include "app/platform/linux/local_instance_channel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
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
    // The spy is connected before the second channel acts, so the signal can't be missed.
    QSignalSpy activations(&first, &InstanceChannel::activationRequested);

    LocalInstanceChannel second(dir.path());
    const auto copies = second.runningCopies();
    ASSERT_EQ(copies, std::vector<pid_t>{::getpid()}) << "the holder, recorded in the lock";
    EXPECT_TRUE(second.activate(copies.front()));
    // The request reaches the first channel through the event loop, so the count is waited for,
    // not read at once.
    EXPECT_TRUE(test::waitUntil([&] { return activations.count() == 1; }));
    EXPECT_FALSE(second.activate(12345678)) << "only the holder it found";
}

// The lock and the socket live only in a folder that is this user's alone. Another user's folder
// (or a link to one) holding a lock that names a running copy never makes this copy leave: it
// runs on its own; a folder of its own with a loose mode is tightened.
TEST(LocalInstanceChannel, OnlyAFolderOfTheUsersOwnIsTrusted) {
    QTemporaryDir dir;
    const QString foreign = dir.filePath(QStringLiteral("foreign"));
    const QString link = dir.filePath(QStringLiteral("link"));
    const QString loose = dir.filePath(QStringLiteral("loose"));
    ASSERT_TRUE(QDir().mkpath(foreign));
    ASSERT_TRUE(QDir().mkpath(loose));
    // Set by chmod because the mode mkpath gives depends on the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(loose).constData(), 0777), 0);
    ASSERT_EQ(
        ::symlink(QFile::encodeName(foreign).constData(), QFile::encodeName(link).constData()), 0);
    {
        // A lock held by a live process (this one, standing in for "another copy").
        LocalInstanceChannel planted(foreign);
        // The claim has to come before the chown: afterwards the folder is no longer this user's,
        // and the channel would not place its lock there.
        ASSERT_EQ(planted.runningCopies(), std::vector<pid_t>{::getpid()});
        if (::chown(QFile::encodeName(foreign).constData(), ::getuid() + 1, ::getgid()) != 0)
            GTEST_SKIP() << "giving a folder to another user needs root";
        for (const QString& folder : {foreign, link}) {
            LocalInstanceChannel copy(folder);
            EXPECT_EQ(copy.runningCopies(), std::vector<pid_t>{::getpid()})
                << folder.toStdString() << ": only this copy, never the planted holder";
            // The pid list looks the same whether the copy found itself or the planted holder. A
            // false here shows it took no holder from the folder.
            EXPECT_FALSE(copy.activate(::getpid()));
        }
    }
    LocalInstanceChannel own(loose);
    EXPECT_EQ(own.runningCopies(), std::vector<pid_t>{::getpid()});
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(loose).constData(), &info), 0);
    // The mask drops the file type bits from st_mode; the folder set to 0777 above must now read
    // 0700.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(LocalInstanceChannel, OnlyTheKnownRequestActivates) {
    QTemporaryDir dir;
    LocalInstanceChannel first(dir.path());
    // Claiming also opens the socket that the raw client below connects to.
    first.runningCopies();
    QSignalSpy activations(&first, &InstanceChannel::activationRequested);
    QLocalSocket socket;
    socket.connectToServer(dir.filePath(QStringLiteral("pellmark-tarnwick.socket")));
    ASSERT_TRUE(socket.waitForConnected(1000));
    socket.write("quit\n");
    socket.waitForBytesWritten(1000);
    // The condition is never true, so this runs the event loop for the full 200 ms. Without it a
    // count of zero would only mean that the request had not been read yet.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(activations.count(), 0);
}

TEST(LocalInstanceChannel, ALockLeftByADeadCopyDoesNotBlockTheNextStart) {
    QTemporaryDir dir;
    const pid_t dead = ::fork();
    // _exit skips the exit handlers and buffered output inherited from the test process. The
    // waitpid that follows reaps the child, since a zombie would still hold its pid.
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    QFile lock(dir.filePath(QStringLiteral("pellmark-tarnwick.lock")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The lock names this host and this application, so the dead pid is what marks it as left
    // over.
    lock.write(QByteArray::number(dead) + "\n" + QCoreApplication::applicationName().toUtf8() +
               "\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    LocalInstanceChannel next(dir.path());
    EXPECT_EQ(next.runningCopies(), std::vector<pid_t>{::getpid()});
}

TEST(LocalInstanceChannel, AfterTheFirstCopyQuitsTheNextOneClaims) {
    QTemporaryDir dir;
    {
        // Leaving the block destroys the channel, which stands for the copy quitting, while the
        // folder stays for the next one.
        LocalInstanceChannel first(dir.path());
        first.runningCopies();
    }
    LocalInstanceChannel next(dir.path());
    EXPECT_EQ(next.runningCopies(), std::vector<pid_t>{::getpid()});
}

}  // namespace
}  // namespace tarnwick
