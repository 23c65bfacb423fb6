/*
 * Checks what happens when the settings file cannot be read or saved. The first two tests call
 * setAsideUnreadableSettings on real files in a temporary folder, with a fixed time so that the
 * new names are known. The third makes saving fail under UserDefaults and counts the reports. The
 * last runs the whole application with a notice handed to it and looks at the notifications it
 * posts.
 */
#include "app/settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/settings/json_settings_format.h"
#include "app/settings/user_defaults.h"
#include "support/app_harness.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// Names of files set aside carry this time: 2026-12-14 03:45:00 becomes 20261214-034500.
const QDateTime kNow = QDateTime(QDate(2026, 12, 14), QTime(3, 45, 0), Qt::UTC);

// Sorted by name, so a test can compare the whole list. QDir::System adds entries that are neither
// plain files nor folders, such as a named pipe.
QStringList folderEntries(const fs::path& folder) {
    return QDir(QString::fromStdString(folder.string()))
        .entryList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Every row puts something at the settings path and tells whether it must be moved away. Whatever
// is moved must keep its type and, for a plain file, its size.
TEST(SettingsFile, AnUnreadableFileIsKeptAsideNeverLost) {
    struct Row {
        const char* name;
        std::function<void(const fs::path& file)> make;
        bool setAside;
        const char* whyEnd;
    };
    // Returns a function that holds its own copy of the text, so a row can create its file later,
    // once its temporary folder exists.
    const auto write = [](std::string text) {
        return [text](const fs::path& file) { std::ofstream(file, std::ios::binary) << text; };
    };
    // An empty or missing file counts as having no settings yet, so it stays as it is. The large
    // row is well-formed JSON of a little over 9 MiB, refused for its size alone. An ordinary
    // blocking open of the named pipe would hang the test, as nobody writes to it.
    const std::vector<Row> rows = {
        {"cut short", write(R"({"keptProfileNames": ["work", "te)"), true,
         "is not a complete JSON object"},
        {"not JSON", write("\x01\x02 binary"), true, "is not a complete JSON object"},
        {"an array", write("[1, 2]"), true, "is not a complete JSON object"},
        {"a named pipe", [](const fs::path& f) { ::mkfifo(f.c_str(), 0644); }, true,
         "Tarnwick.json is a named pipe"},
        {"a folder", [](const fs::path& f) { fs::create_directories(f); }, true,
         "Tarnwick.json is a directory"},
        {"too large", write("{\"a\": \"" + std::string(9u << 20, 'x') + "\"}"), true,
         "Tarnwick.json is larger than 8 MiB"},
        {"fine", write(R"({"autopilotMode": "ask"})"), false, ""},
        {"empty", write(""), false, ""},
        {"missing", [](const fs::path&) {}, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing::TempFolder folder;
        const fs::path file = folder.path() / "Pellmark" / "Tarnwick.json";
        fs::create_directories(file.parent_path());
        row.make(file);
        // symlink_status looks at the entry without opening it, which matters for the pipe. For a
        // missing file it gives not_found, so the later comparison also shows that no file was
        // created.
        const auto typeBefore = fs::symlink_status(file).type();
        // The size is asked for plain files only, since file_size throws for a missing file and
        // has no portable meaning for a pipe.
        const auto sizeBefore = typeBefore == fs::file_type::regular ? fs::file_size(file) : 0;

        const auto result = setAsideUnreadableSettings(QString::fromStdString(file.string()), kNow);
        ASSERT_EQ(result.has_value(), row.setAside);
        // The checks after this block dereference the result, which is empty for these rows.
        if (!row.setAside) {
            EXPECT_EQ(fs::symlink_status(file).type(), typeBefore);
            continue;
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        const fs::path aside = file.parent_path() / "Tarnwick.unreadable-20261214-034500.json";
        EXPECT_EQ(result->keptAs.toStdString(), aside.string());
        EXPECT_EQ(fs::symlink_status(aside).type(), typeBefore);
        if (typeBefore == fs::file_type::regular) {
            EXPECT_EQ(fs::file_size(aside), sizeBefore);
        }
        EXPECT_TRUE(result->why.endsWith(QString::fromUtf8(row.whyEnd)))
            << result->why.toStdString();
        EXPECT_TRUE(result->logLine().startsWith(
            QStringLiteral("[tarnwick] could not read the settings file: ")));
        // The log line gives the full path of the kept file, while the notice is checked for its
        // file name.
        EXPECT_TRUE(result->logLine().contains(result->keptAs));
        EXPECT_TRUE(
            result->notice().contains(QStringLiteral("Tarnwick.unreadable-20261214-034500.json")));
    }
}

// Both calls get the same time and so want the same name. The second file must get the suffix -2
// instead of replacing the first.
TEST(SettingsFile, TwoBadFilesInOneSecondBothSurvive) {
    testing::TempFolder folder;
    const fs::path file = folder.path() / "Tarnwick.json";
    const QString path = QString::fromStdString(file.string());
    std::ofstream(file) << "{ first";
    ASSERT_TRUE(setAsideUnreadableSettings(path, kNow));
    std::ofstream(file) << "{ second";
    ASSERT_TRUE(setAsideUnreadableSettings(path, kNow));
    // The -2 name comes first because '-' sorts before '.'.
    EXPECT_EQ(folderEntries(folder.path()),
              (QStringList{QStringLiteral("Tarnwick.unreadable-20261214-034500-2.json"),
                           QStringLiteral("Tarnwick.unreadable-20261214-034500.json")}));
}

TEST(SettingsFile, AFailedSaveIsToldOnceNamingTheFile) {
    // The settings folder cannot be made: a plain file stands in its place (this also holds for
    // root, who may write anywhere else).
    testing::TempFolder folder;
    folder.write("Pellmark", "in the way");
    const QString path =
        QString::fromStdString((folder.path() / "Pellmark" / "Tarnwick.json").string());
    QSettings settings(path, jsonSettingsFormat());
    UserDefaults defaults(settings);
    QStringList told;
    defaults.onSaveFailed = [&](const QString& problem) { told << problem; };
    // Two changes that cannot be saved must give one report. No event loop is run here, so the
    // report has to arrive during these calls.
    defaults.setBool(QStringLiteral("notificationsEnabled"), false);
    defaults.setString(QStringLiteral("autopilotMode"), QStringLiteral("ask"));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.front(), QStringLiteral("could not save the settings to %1: the file or its "
                                           "folder cannot be written")
                                .arg(path));

    // A writable place says nothing.
    testing::TempFolder fine;
    QSettings good(QString::fromStdString((fine.path() / "Tarnwick.json").string()),
                   jsonSettingsFormat());
    UserDefaults goodDefaults(good);
    bool toldFine = false;
    goodDefaults.onSaveFailed = [&](const QString&) { toldFine = true; };
    goodDefaults.setBool(QStringLiteral("notificationsEnabled"), false);
    EXPECT_FALSE(toldFine);
}

TEST(SettingsFile, TheApplicationSaysOnceWhatBecameOfTheFile) {
    // As main hands it over after moving an unreadable file aside.
    const UnreadableSettings unreadable{QStringLiteral("/c/Pellmark/Tarnwick.json"),
                                        QStringLiteral("cut short"),
                                        QStringLiteral("/c/Pellmark/Tarnwick.unreadable-1.json"),
                                        {}};
    // The function runs before the application is made, so the notice is already in its services
    // at start-up.
    test::AppHarness harness(test::AppHarness::Notifications::fake, [&](AppServices& services) {
        services.settingsNotice = unreadable.notice();
    });
    ASSERT_TRUE(harness.startAndWait());
    // A second refresh gives the application a chance to repeat the notice, which the count below
    // would show.
    harness.refreshAndWait();
    int told = 0;
    for (const auto& post : harness.notifier().posts) {
        if (post.title != QStringLiteral("Pellmark settings")) continue;
        ++told;
        EXPECT_EQ(post.body, QStringLiteral("Pellmark could not read its settings file and "
                                            "started with the default settings. The old file was "
                                            "kept as Tarnwick.unreadable-1.json."));
        EXPECT_TRUE(post.buttons.isEmpty());
    }
    EXPECT_EQ(told, 1);
}

}  // namespace
}  // namespace tarnwick
