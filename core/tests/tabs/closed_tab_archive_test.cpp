/*
 * Checks the stored list of closed tabs: its JSON text, the place of its file, and loading and
 * saving. encode and decode work on text alone, while load and save add the file handling. Damage
 * is handled at two levels: a bad entry in a readable list is skipped by itself, while a file that
 * cannot be used as a whole loads as an empty list.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

#include <nlohmann/json.hpp>

#include "ledger/ledger_persistence.h"
#include "tabs/closed_tab_archive.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace {

// The title also ends the address, so a test can tell entries apart by either. The id is random,
// so a test that compares whole entries has to keep the ones it made.
ClosedBrowserTab entry(const std::string& title, double closedAt) {
    return ClosedBrowserTab{Uuid::random(),
                            title,
                            "https://example.com/" + title,
                            "Safari",
                            "com.apple.Safari",
                            fromSecondsSince2001(closedAt)};
}

TEST(ClosedTabArchive, WritesTheSharedFormat) {
    ClosedBrowserTab tab{*Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e"),
                         "Docs \"A\"",
                         "https://x.example/a/b",
                         "Google Chrome",
                         "com.google.Chrome",
                         fromSecondsSince2001(700000000.25)};
    // The whole text is compared, so the order of the keys counts as part of the format. The id is
    // parsed from lower case and written in upper case, and the slashes in the address stay
    // unescaped.
    EXPECT_EQ(
        ClosedTabArchive::encode({tab}),
        R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","title":"Docs \"A\"","url":"https://x.example/a/b",)"
        R"("browser":"Google Chrome","bundleIdentifier":"com.google.Chrome","closedAt":700000000.25}])");
    // Whole seconds are still written as a floating-point number.
    tab.closedAt = fromSecondsSince2001(5);
    EXPECT_NE(ClosedTabArchive::encode({tab}).find(R"("closedAt":5.0})"), std::string::npos);
    EXPECT_EQ(ClosedTabArchive::encode({}), "[]");
    // Broken UTF-8 in a title is replaced, not a reason to lose the entry.
    tab.title = "bad \xff byte";
    // ef bf bd is the UTF-8 form of U+FFFD, the replacement character.
    EXPECT_NE(ClosedTabArchive::encode({tab}).find("bad \xef\xbf\xbd byte"), std::string::npos);
}

TEST(ClosedTabArchive, ReadsBackWhatItWrites) {
    std::vector<ClosedBrowserTab> entries = {entry("new", 700000100.5), entry("old", 600000000)};
    auto decoded = ClosedTabArchive::decode(ClosedTabArchive::encode(entries));
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0].id, entries[0].id);
    EXPECT_EQ(decoded[0].title, "new");
    // A few units of rounding are allowed, since the time goes from double to WallTime and back.
    EXPECT_DOUBLE_EQ(secondsSince2001(decoded[0].closedAt), 700000100.5);
    EXPECT_EQ(decoded[1].url, "https://example.com/old");
}

TEST(ClosedTabArchive, KeepsWellFormedEntriesOnly) {
    // closedAt is a whole number here, so the rows also show that a time without a fraction is
    // accepted.
    const std::string good =
        R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","title":"t","url":"u","browser":"b","bundleIdentifier":"i","closedAt":12})";
    struct Row {
        const char* name;
        std::string text;
        size_t entries;
    };
    // The last row holds six items: a good one, an id that is no UUID, a number as title, text as
    // closedAt, a bare 7, and the good one again. Both good ones count although they share an id,
    // so decode does not drop duplicates.
    const std::vector<Row> rows = {
        {"empty", "", 0},
        {"not JSON", "{{{", 0},
        {"an object", "{}", 0},
        {"one good entry, lower-case id accepted", "[" + good + "]", 1},
        {"missing key",
         R"([{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","title":"t","url":"u","browser":"b","closedAt":1}])",
         0},
        {"bad entries beside good ones",
         "[" + good +
             R"(,{"id":"nope","title":"t","url":"u","browser":"b","bundleIdentifier":"i","closedAt":1},)" +
             R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","title":1,"url":"u","browser":"b","bundleIdentifier":"i","closedAt":1},)" +
             R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","title":"t","url":"u","browser":"b","bundleIdentifier":"i","closedAt":"1"},)" +
             R"(7,)" + good + "]",
         2},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ClosedTabArchive::decode(row.text).size(), row.entries) << row.name;
}

TEST(ClosedTabArchive, CutsLongFilesToTheNewest200) {
    std::vector<ClosedBrowserTab> entries;
    // The times fall from 1000 for t0 to 771 for t229, so the list is newest first and the cut
    // must leave t0 to t199, whose time is 801. The round trip is tested as one, so the cut may
    // sit in either encode or decode.
    for (int i = 0; i < 230; ++i) entries.push_back(entry("t" + std::to_string(i), 1000.0 - i));
    auto decoded = ClosedTabArchive::decode(ClosedTabArchive::encode(entries));
    ASSERT_EQ(decoded.size(), 200u);
    EXPECT_EQ(decoded.front().title, "t0");
    EXPECT_EQ(decoded.back().title, "t199");
}

TEST(ClosedTabArchive, LivesInTheTarnwickFolderOfTheDataHome) {
    EXPECT_EQ(ClosedTabArchive::defaultPath("/home/u/.local/share"),
              "/home/u/.local/share/Tarnwick/closed-tabs.json");
    // The same rule as the ledger's: always an absolute folder, the password database's home
    // when HOME is unset or relative.
    struct Row {
        std::optional<std::string> xdgDataHome, home;
        std::optional<std::filesystem::path> expected;
    };
    // Looked up directly, because the HOME of the test run may name another folder.
    const std::filesystem::path passwordHome = getpwuid(getuid())->pw_dir;
    // A relative or empty XDG_DATA_HOME counts as unset, and the rule then falls back to HOME and
    // after that to the password database.
    const Row rows[] = {
        {"/data", "/home/u", "/data/Tarnwick/closed-tabs.json"},
        {"relative", "/home/u", "/home/u/.local/share/Tarnwick/closed-tabs.json"},
        {std::nullopt, "/home/u", "/home/u/.local/share/Tarnwick/closed-tabs.json"},
        {"", "/home/u", "/home/u/.local/share/Tarnwick/closed-tabs.json"},
        {std::nullopt, std::nullopt, passwordHome / ".local/share/Tarnwick/closed-tabs.json"},
        {std::nullopt, "relative", passwordHome / ".local/share/Tarnwick/closed-tabs.json"},
    };
    for (const Row& row : rows) {
        // Stands in for the process environment, so the rows need no setenv and leave nothing
        // behind for other tests.
        auto environment = [&](const std::string& name) -> std::optional<std::string> {
            return name == "XDG_DATA_HOME" ? row.xdgDataHome
                   : name == "HOME"        ? row.home
                                           : std::nullopt;
        };
        const auto file = ClosedTabArchive::defaultFile(environment);
        EXPECT_EQ(file, row.expected);
        ASSERT_TRUE(file && file->is_absolute());
        // Two parent_path() steps lead from the ledger's file up to the data home, which ties both
        // files to one rule.
        EXPECT_EQ(file,
                  LedgerPersistence::defaultFileURL(environment)->parent_path().parent_path() /
                      "Tarnwick" / "closed-tabs.json");
    }
}

TEST(ClosedTabArchive, ReadsOnlyARegularFileOfSensibleSize) {
    testing::TempFolder folder;
    const std::string one = ClosedTabArchive::encode({entry("x", 1)});
    // A plain blocking open of a pipe without a writer would hang, and reading /dev/zero never
    // reaches an end, so load has to look at the kind of file before it reads.
    ASSERT_EQ(::mkfifo((folder / "pipe.json").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", folder.path() / "zero.json");
    std::filesystem::create_directories(folder.path() / "folder.json");
    // The text begins with a valid list and is padded with spaces, which JSON allows, so only the
    // size can be the reason to refuse it.
    folder.write("huge.json", one + std::string(ClosedTabArchive::kMaxFileBytes, ' '));
    folder.write("fine.json", one);
    folder.write("cut.json", one.substr(0, one.size() / 2));
    for (const char* name : {"pipe.json", "zero.json", "folder.json", "huge.json", "cut.json"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ClosedTabArchive::load(folder / name).empty());
    }
    EXPECT_EQ(ClosedTabArchive::load(folder / "fine.json").size(), 1u);

    // What could hold entries (a file cut short, one too large, a folder) was moved aside before
    // any save could replace it; a pipe and a link to a device stay where they are.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder.path()))
        names.push_back(e.path().filename().string());
    // directory_iterator gives names in no fixed order, so they are sorted before being compared
    // by index. Six names show that the refused files were renamed and not deleted.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 6u);
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // name is left open.
    EXPECT_EQ(names[0].rfind("cut.unreadable-", 0), 0u) << names[0];
    EXPECT_EQ(names[1], "fine.json");
    EXPECT_EQ(names[2].rfind("folder.unreadable-", 0), 0u) << names[2];
    EXPECT_EQ(names[3].rfind("huge.unreadable-", 0), 0u) << names[3];
    EXPECT_EQ(names[4], "pipe.json");
    EXPECT_EQ(names[5], "zero.json");
}

TEST(ClosedTabArchive, SavesAtomicallyCreatingTheFolder) {
    testing::TempFolder folder;
    const auto path = folder.path() / "a" / "Tarnwick" / "closed-tabs.json";
    // A file that does not exist yet loads as an empty list.
    EXPECT_TRUE(ClosedTabArchive::load(path).empty());
    std::vector<ClosedBrowserTab> entries = {entry("x", 1)};
    // save returns an optional error text, so a false result means success. Neither `a` nor
    // `Tarnwick` exists before this call.
    EXPECT_FALSE(ClosedTabArchive::save(path, entries));
    EXPECT_EQ(ClosedTabArchive::load(path), entries);
    // A file where the folder should be makes saving fail with a reason.
    folder.write("blocked", "x");
    auto error = ClosedTabArchive::save(folder.path() / "blocked" / "closed-tabs.json", entries);
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->empty());
}

}  // namespace
}  // namespace tarnwick
