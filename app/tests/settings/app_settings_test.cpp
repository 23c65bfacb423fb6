/*
 * Checks that typed settings and the key-value store beneath them survive the trip through a JSON
 * file on disk. A test gets its own test::TempSettings, puts text in the file or sets values
 * through a setter, usually calls nextRun(), and then looks at what is read back or at the file
 * itself. The AppSettings tests cover defaults, migration, wrongly typed values and profile names.
 * The UserDefaults tests cover when the file is rewritten and what a save does when the file was
 * spoiled in the meantime. Table tests build a new TempSettings for each row, so no row sees
 * another's file.
 */
#include "app/settings/app_settings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <chrono>
#include <functional>
#include <thread>

#include "support/temp_settings.h"

namespace tarnwick {
namespace {

// Nothing is put in the file or set before the reads, so the values come from the defaults alone.
// The wrong-types test below repeats four of these defaults in its rows; changing one means
// changing both.
TEST(AppSettings, FreshInstallationHasTheDefaults) {
    test::TempSettings temp;
    AppSettings settings(temp.defaults());
    EXPECT_TRUE(settings.notificationsEnabled());
    EXPECT_FALSE(settings.criticalNotificationsOnly());
    EXPECT_TRUE(settings.keptProfileNames().isEmpty());
    EXPECT_EQ(settings.menuBarDisplay(), MenuBarDisplay::memoryUsed);
    EXPECT_EQ(settings.autopilotMode(), AutopilotMode::off);
}

TEST(AppSettings, TheLegacyAutopilotFlagIsMigratedOnce) {
    struct Row {
        const char* file;
        AutopilotMode mode;
    };
    // A recognised mode wins over the old flag; the flag decides when the mode is absent or
    // unknown, so true with "sometimes" gives automatic. The last row has no flag to fall back on,
    // and its capital A makes the text unknown, hence off.
    const std::vector<Row> rows = {
        {R"({"autopilotEnabled": true})", AutopilotMode::automatic},
        {R"({"autopilotEnabled": false})", AutopilotMode::off},
        {R"({"autopilotEnabled": true, "autopilotMode": "askFirst"})", AutopilotMode::askFirst},
        {R"({"autopilotEnabled": true, "autopilotMode": "sometimes"})", AutopilotMode::automatic},
        {R"({"autopilotMode": "automatic"})", AutopilotMode::automatic},
        {R"({"autopilotMode": "Automatic"})", AutopilotMode::off},
    };
    for (const auto& row : rows) {
        test::TempSettings temp;
        temp.replaceFile(row.file);
        // The temporary AppSettings is gone at the end of this statement, so the migration has to
        // have reached the store by then for the file checks below to hold.
        EXPECT_EQ(AppSettings(temp.defaults()).autopilotMode(), row.mode) << row.file;
        temp.nextRun();
        const QString text = QString::fromUtf8(temp.fileText());
        EXPECT_FALSE(text.contains(QStringLiteral("autopilotEnabled"))) << row.file;
        // This covers the last row too: the unknown "Automatic" is replaced in the file by the
        // stored text of off, not left for the next run to interpret again.
        EXPECT_TRUE(text.contains(QStringLiteral("\"autopilotMode\": \"") +
                                  QString::fromUtf8(storedText(row.mode)) + QLatin1Char('"')))
            << row.file;
        // The flag is gone from the file by now, so this second read has to get the same mode from
        // the new key alone.
        EXPECT_EQ(AppSettings(temp.defaults()).autopilotMode(), row.mode) << "stable afterwards";
    }
}

TEST(AppSettings, WrongTypesInTheFileFallBackToEachFieldsDefault) {
    struct Row {
        const char* file;
        bool notifications;
        bool criticalOnly;
        MenuBarDisplay display;
    };
    // One bad field must not spoil its neighbours: "diskSpill" is still taken although the names
    // beside it are a string. Nor are values converted: the number 0 does not switch notifications
    // off, and the text "true" does not switch critical-only on. In the last two rows the content
    // is not a JSON object, so all fields fall back.
    const std::vector<Row> rows = {
        {R"({"notificationsEnabled": "banana"})", true, false, MenuBarDisplay::memoryUsed},
        {R"({"notificationsEnabled": false, "criticalNotificationsOnly": true})", false, true,
         MenuBarDisplay::memoryUsed},
        {R"({"notificationsEnabled": 0, "criticalNotificationsOnly": "true"})", true, false,
         MenuBarDisplay::memoryUsed},
        {R"({"menuBarDisplay": "sparkles"})", true, false, MenuBarDisplay::memoryUsed},
        {R"({"menuBarDisplay": "diskSpill", "keptProfileNames": "Work"})", true, false,
         MenuBarDisplay::diskSpill},
        {R"({"menuBarDisplay": 2, "keptProfileNames": [1, 2]})", true, false,
         MenuBarDisplay::memoryUsed},
        {"not a settings file at all \x01\x02", true, false, MenuBarDisplay::memoryUsed},
        {"[1, 2, 3]", true, false, MenuBarDisplay::memoryUsed},
    };
    for (const auto& row : rows) {
        test::TempSettings temp;
        temp.replaceFile(row.file);
        AppSettings settings(temp.defaults());
        EXPECT_EQ(settings.notificationsEnabled(), row.notifications) << row.file;
        EXPECT_EQ(settings.criticalNotificationsOnly(), row.criticalOnly) << row.file;
        EXPECT_EQ(settings.menuBarDisplay(), row.display) << row.file;
        // Holds for all rows: the bare string "Work" does not become a list of one name, and [1,
        // 2] does not become the names "1" and "2".
        EXPECT_TRUE(settings.keptProfileNames().isEmpty()) << row.file;
    }
}

TEST(AppSettings, ChangesAreWrittenAtOnceAndReadBackByTheNextRun) {
    test::TempSettings temp;
    {
        AppSettings settings(temp.defaults());
        QSignalSpy displaySpy(&settings, &AppSettings::menuBarDisplayChanged);
        settings.setNotificationsEnabled(false);
        settings.setCriticalNotificationsOnly(true);
        // The comma inside the first name would split it in two if the list were stored as
        // comma-joined text.
        settings.setKeptProfileNames({QStringLiteral("Work, old"), QStringLiteral("Agent")});
        settings.setMenuBarDisplay(MenuBarDisplay::iconOnly);
        settings.setAutopilotMode(AutopilotMode::askFirst);
        // One signal for the one change from memoryUsed to iconOnly; the four other setters must
        // not raise it.
        EXPECT_EQ(displaySpy.count(), 1);
    }
    temp.nextRun();
    AppSettings again(temp.defaults());
    EXPECT_FALSE(again.notificationsEnabled());
    EXPECT_TRUE(again.criticalNotificationsOnly());
    EXPECT_EQ(again.keptProfileNames(),
              (QStringList{QStringLiteral("Work, old"), QStringLiteral("Agent")}));
    EXPECT_EQ(again.menuBarDisplay(), MenuBarDisplay::iconOnly);
    EXPECT_EQ(again.autopilotMode(), AutopilotMode::askFirst);
}

TEST(AppSettings, ValuesKeepTheirKindInTheFile) {
    test::TempSettings temp;
    AppSettings settings(temp.defaults());
    settings.setKeptProfileNames({QStringLiteral("Solo")});
    settings.setNotificationsEnabled(false);
    // Read while the settings object is still alive and without nextRun(), so the setters
    // themselves must have written the file.
    const QString text = QString::fromUtf8(temp.fileText());
    EXPECT_TRUE(text.contains(QStringLiteral("\"notificationsEnabled\": false")))
        << text.toStdString();
    // Pins the layout as well as the kind: two spaces of indentation per level, with the closing
    // bracket back at the key's level.
    EXPECT_TRUE(text.contains(QStringLiteral("\"keptProfileNames\": [\n    \"Solo\"\n  ]")))
        << text.toStdString();
}

// A list of one is where a store could collapse the value to a plain string, which reads back as
// no names at all, as the wrong-types test shows.
TEST(AppSettings, OneKeptProfileSurvivesTheFileAsAList) {
    test::TempSettings temp;
    AppSettings(temp.defaults()).setKeptProfileNames({QStringLiteral("Solo")});
    temp.nextRun();
    EXPECT_EQ(AppSettings(temp.defaults()).keptProfileNames(), QStringList{QStringLiteral("Solo")});
}

TEST(AppSettings, KeptProfileTextIsSplitPerLineTrimmedAndBlankLinesDropped) {
    struct Row {
        QString text;
        QStringList names;
    };
    // Besides \n, the breaks are \r\n, a lone \r, U+2028, U+2029 and U+0085. A space inside a name
    // stays, as in "Agent 2", and duplicates are kept in order. Text of blanks alone gives an
    // empty list.
    const std::vector<Row> rows = {
        {QStringLiteral("  Work  \n\n   Agent 2 \n"),
         {QStringLiteral("Work"), QStringLiteral("Agent 2")}},
        {QStringLiteral("a\r\nb\rc\u2028d\u2029e\u0085f"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
          QStringLiteral("e"), QStringLiteral("f")}},
        {QStringLiteral("same\nsame"), {QStringLiteral("same"), QStringLiteral("same")}},
        {QStringLiteral(" \n\t\n"), {}},
    };
    for (const auto& row : rows) {
        test::TempSettings temp;
        AppSettings settings(temp.defaults());
        settings.setKeptProfileText(row.text);
        EXPECT_EQ(settings.keptProfileNames(), row.names) << row.text.toStdString();
        // The text comes back in its tidied form, not as typed: the first row's input reads back
        // as "Work\nAgent 2".
        EXPECT_EQ(settings.keptProfileText(), row.names.join(QLatin1Char('\n')));
    }
}

}  // namespace
}  // namespace tarnwick

namespace tarnwick {
namespace {

// The file on disk as a (inode, modification time) pair: a rewrite changes one or the other.
std::pair<ino_t, std::int64_t> fileIdentity(const QString& path) {
    struct stat st {};
    // A failed stat gives {0, 0}, so two failures would compare equal; the test below therefore
    // first asserts that the inode is not 0.
    if (::stat(path.toLocal8Bit().constData(), &st) != 0) return {0, 0};
    // Whole nanoseconds, so two writes within one second can still differ. The cast makes the
    // product 64 bits wide whatever the width of tv_sec.
    return {st.st_ino, std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Setting a value that is already stored leaves the file alone, also in a later run that read
// it back from the file; a changed value is written at once.
TEST(UserDefaults, AnUnchangedValueIsNotWrittenAgain) {
    // The odd 123 ms matter: if the file kept whole seconds, the date read back would differ from
    // t0 and setting t0 again would cause a rewrite.
    const WallTime t0 = WallTime(std::chrono::milliseconds(1'700'000'000'123));
    struct Row {
        const char* name;
        std::function<void(UserDefaults&)> set;
        std::function<void(UserDefaults&)> change;
    };
    const auto key = QStringLiteral("k");
    const std::vector<Row> rows = {
        {"bool", [&](UserDefaults& d) { d.setBool(key, true); },
         [&](UserDefaults& d) { d.setBool(key, false); }},
        {"string", [&](UserDefaults& d) { d.setString(key, QStringLiteral("a")); },
         [&](UserDefaults& d) { d.setString(key, QStringLiteral("b")); }},
        {"list", [&](UserDefaults& d) { d.setStringList(key, {QStringLiteral("a")}); },
         [&](UserDefaults& d) { d.setStringList(key, {}); }},
        {"number", [&](UserDefaults& d) { d.setValue(key, QVariant::fromValue<qlonglong>(5)); },
         [&](UserDefaults& d) { d.setValue(key, QVariant::fromValue<qlonglong>(6)); }},
        {"date", [&](UserDefaults& d) { d.setDate(key, t0); },
         [&](UserDefaults& d) { d.setDate(key, t0 + std::chrono::seconds(1)); }},
        {"date map",
         [&](UserDefaults& d) {
             d.setDateMap(key, {{"g", t0}});
         },
         [&](UserDefaults& d) {
             d.setDateMap(key, {{"g", t0}, {"h", t0}});
         }},
    };
    for (const auto& row : rows) {
        test::TempSettings temp;
        temp.defaults().setBool(QStringLiteral("other"), true);
        row.set(temp.defaults());
        // Dated back to 1970, so that any rewrite shows in the modification time at once.
        const struct timespec longAgo[2] = {{1, 0}, {1, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, temp.path().toLocal8Bit().constData(), longAgo, 0), 0)
            << row.name;
        // Taken after the back-dating, which itself changes the modification time.
        const auto written = fileIdentity(temp.path());
        ASSERT_NE(written.first, 0u) << row.name;
        row.set(temp.defaults());
        EXPECT_EQ(fileIdentity(temp.path()), written) << row.name << ": same run";
        temp.nextRun();
        // Taken afresh after nextRun(), so the comparisons that follow measure just the calls made
        // from here on.
        const auto reread = fileIdentity(temp.path());
        row.set(temp.defaults());
        EXPECT_EQ(fileIdentity(temp.path()), reread) << row.name << ": read back from the file";
        temp.defaults().remove(QStringLiteral("absent"));
        EXPECT_EQ(fileIdentity(temp.path()), reread) << row.name << ": removing nothing";
        // Guards the checks above, which a store that had stopped writing altogether would also
        // pass.
        row.change(temp.defaults());
        EXPECT_NE(fileIdentity(temp.path()), reread) << row.name << ": a change is written";
        temp.nextRun();
        // In the list row the changed value is an empty list, which must still count as a stored
        // key after the file is read again.
        EXPECT_TRUE(temp.defaults().contains(key)) << row.name;
    }
}

// The file may change under a running copy (a hand edit, another writer, something planted in
// its place). A save reads it carefully first: whatever it became, nothing this copy holds is
// lost, the save never waits for ever, the old file is kept aside and the user is told once.
TEST(UserDefaults, AFileThatTurnedUnreadableWhileRunningLosesNothing) {
    struct Row {
        const char* name;
        std::function<void(const QString& path)> spoil;
    };
    auto write = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    // The first two texts are invalid JSON. The third is well formed, but a parser that recurses
    // per level could exhaust its stack on it, so it has to be refused as unreadable too.
    const std::vector<Row> rows = {
        {"a hand edit with a trailing comma",
         [&](const QString& path) { write(path, "{\"first\": true, \"kept\": [\"Work\"],}\n"); }},
        {"a file cut short", [&](const QString& path) { write(path, "{\"first\": tr"); }},
        {"nested thirty thousand levels deep",
         [&](const QString& path) {
             write(path, "{\"a\":" + QByteArray(30000, '[') + QByteArray(30000, ']') + "}");
         }},
        {"a named pipe in its place",
         [&](const QString& path) {
             // mkfifo fails if the path exists, so the regular file goes first. A plain blocking
             // open of a pipe for reading waits until a writer appears, which here would hang the
             // save.
             QFile::remove(path);
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempSettings temp;
        std::vector<UnreadableSettings> told;
        temp.defaults().onSetAside = [&](const UnreadableSettings& u) { told.push_back(u); };
        // The values held in memory differ from the hand-edited text, which says true and lists
        // "Work" alone, so the final checks can tell which side won.
        temp.defaults().setBool(QStringLiteral("first"), false);
        temp.defaults().setStringList(QStringLiteral("kept"),
                                      {QStringLiteral("Work"), QStringLiteral("Home")});
        row.spoil(temp.path());

        // Setting an unrelated key is what triggers the save that meets the spoiled file; "first"
        // and "kept" must be written along with it although they were not touched again.
        temp.defaults().setBool(QStringLiteral("later"), true);
        // An assertion that stops the test, because front() on an empty vector is undefined.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told.front().whileRunning);
        EXPECT_FALSE(told.front().keptAs.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(told.front().keptAs)) << "the spoiled file is kept aside";

        // From here the values have to come from the newly written file, which shows that it was
        // replaced with a readable one.
        temp.nextRun();
        EXPECT_EQ(temp.defaults().boolValue(QStringLiteral("first")), false);
        EXPECT_EQ(temp.defaults().stringList(QStringLiteral("kept")),
                  (QStringList{QStringLiteral("Work"), QStringLiteral("Home")}));
        EXPECT_EQ(temp.defaults().boolValue(QStringLiteral("later")), true);
    }
}

}  // namespace
}  // namespace tarnwick
