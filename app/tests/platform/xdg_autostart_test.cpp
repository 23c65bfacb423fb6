/*
 * Exercises the login entry on real files in temporary home folders. setEnabled() writes or
 * removes the file at entryPath() and returns an error or nullopt, and isEnabled() judges whatever
 * stands at that path. Several tests therefore put their own content there and ask only
 * isEnabled(). The quoting of the program path is checked separately through desktopExecValue().
 */
#include "app/platform/linux/xdg_autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace tarnwick {
namespace {

// A file that can't be opened reads as empty text, so the caller's content checks fail instead of
// the helper.
QString readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

TEST(XdgAutostart, RegisteringWritesAnEntryAndUnregisteringRemovesIt) {
    QTemporaryDir home;
    XdgAutostart item(home.path(), QStringLiteral("/usr/bin/pellmark"));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(item.setEnabled(true), std::nullopt);
    EXPECT_TRUE(item.isEnabled());
    const QString text = readAll(item.entryPath());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // The leading line break ties the key to the start of a line, so a longer key ending in Exec
    // would not match.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/usr/bin/pellmark\"\n")));
    // The session shows the installed icon beside the login entry.
    EXPECT_TRUE(text.contains(QStringLiteral("\nIcon=io.github.brenlow.pellmark\n")));
    EXPECT_EQ(item.setEnabled(false), std::nullopt);
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(QFile::exists(item.entryPath()));
    EXPECT_EQ(item.setEnabled(false), std::nullopt) << "unregistering twice is fine";
}

TEST(XdgAutostart, AHiddenOrSwitchedOffEntryIsNotEnabled) {
    // The last row shows that keys count by group: Hidden=true under [Other] must not switch off
    // the entry in [Desktop Entry].
    const std::vector<std::pair<QByteArray, bool>> rows = {
        {"[Desktop Entry]\nExec=x\n", true},
        {"[Desktop Entry]\nExec=x\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Other]\nHidden=true\n[Desktop Entry]\nExec=x\n", true},
    };
    for (const auto& [text, enabled] : rows) {
        QTemporaryDir home;
        XdgAutostart item(home.path(), QStringLiteral("/x"));
        // These entries are written without setEnabled(), so the test makes the folder itself;
        // opening the file would fail otherwise.
        QDir().mkpath(home.filePath(QStringLiteral("autostart")));
        QFile f(item.entryPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        EXPECT_EQ(item.isEnabled(), enabled) << text.constData();
    }
}

// Whatever stands in the entry's place is read without waiting and within a small bound: a
// named pipe, a link to /dev/null or a huge file is no entry (launch at login is off), and an
// entry changed by hand is read again.
TEST(XdgAutostart, OnlyASmallRegularFileIsAnEntry) {
    struct Row {
        const char* what;
        std::function<void(const QString& path)> place;
    };
    const std::vector<Row> rows = {
        {"a named pipe",
         [](const QString& path) {
             // A plain blocking open of a pipe for reading waits until a writer comes, and none
             // does here, so a careless isEnabled() would hang the test.
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         }},
        {"a link to /dev/null",
         [](const QString& path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path)); }},
        {"a sparse file of two gigabytes",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // The text is a valid entry, so the size alone must rule the file out. 2ll << 30 is
             // 2147483648 bytes, which a 32-bit int can't hold, hence the ll; growing by resize
             // avoids writing them out.
             f.write("[Desktop Entry]\nExec=x\n");
             ASSERT_TRUE(f.resize(2ll << 30));
         }},
    };
    for (const auto& row : rows) {
        QTemporaryDir home;
        XdgAutostart item(home.path(), QStringLiteral("/x"));
        QDir().mkpath(home.filePath(QStringLiteral("autostart")));
        row.place(item.entryPath());
        EXPECT_FALSE(item.isEnabled()) << row.what;
    }
    QTemporaryDir home;
    XdgAutostart item(home.path(), QStringLiteral("/x"));
    ASSERT_EQ(item.setEnabled(true), std::nullopt);
    EXPECT_TRUE(item.isEnabled());
    QFile f(item.entryPath());
    // Appending keeps what setEnabled() wrote, so the added key alone must turn the answer. The
    // same item is asked before and after, so an answer remembered from the first call would fail.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("Hidden=true\n");
    f.close();
    EXPECT_FALSE(item.isEnabled()) << "an entry changed by hand is read again";
}

TEST(XdgAutostart, ExecValueQuotesWhatAShellOrTheLauncherWouldInterpret) {
    // Two escapings stack up. Quoting puts a backslash before $, a backquote, a double quote or a
    // backslash, and the desktop file's string escaping then doubles each backslash: $ becomes \\$
    // and one backslash becomes four. A percent sign is doubled because % starts a field code, and
    // a path with a line break has no value at all. The C++ literals double every backslash once
    // more.
    const std::vector<std::pair<QString, std::optional<QString>>> rows = {
        {QStringLiteral("/usr/bin/Tarnwick"), QStringLiteral("\"/usr/bin/Tarnwick\"")},
        {QStringLiteral("/home/a b/Tarnwick"), QStringLiteral("\"/home/a b/Tarnwick\"")},
        {QStringLiteral("/x/$HOME`id`/T"), QStringLiteral("\"/x/\\\\$HOME\\\\`id\\\\`/T\"")},
        {QStringLiteral("/x/\"q\"/T"), QStringLiteral("\"/x/\\\\\"q\\\\\"/T\"")},
        {QStringLiteral("/x/back\\slash"), QStringLiteral("\"/x/back\\\\\\\\slash\"")},
        {QStringLiteral("/x/100%/T"), QStringLiteral("\"/x/100%%/T\"")},
        {QStringLiteral("/x/line\nbreak"), std::nullopt},
    };
    for (const auto& [path, expected] : rows) {
        EXPECT_EQ(desktopExecValue(path), expected) << path.toStdString();
    }
}

TEST(XdgAutostart, AnUnwritableFolderReportsTheFailure) {
    QTemporaryDir home;
    // A plain file in the folder's place stops root too, which permission bits would not.
    QFile blocker(home.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    blocker.close();
    XdgAutostart item(home.path(), QStringLiteral("/x"));
    EXPECT_NE(item.setEnabled(true), std::nullopt);
    EXPECT_FALSE(item.isEnabled());
}

}  // namespace
}  // namespace tarnwick
