/*
 * Checks, against real SQLite files in temporary folders, what HistoryDatabase stores and gives
 * back: plain writes and reads, unusable files set aside, a second writer held to reading, a file
 * with no room left, and the compaction of old rows. The tests build refreshes with sampleAt
 * around one fixed clock, mostly open the file through openWriter, and then examine the points,
 * groups and events of the range that read returns. Where that range cannot show what matters,
 * they look at the file's bytes or query it over a separate SQLite connection. Database objects
 * are destroyed before a test cuts their file, replaces it or expects a new writer to get in.
 */
#include "history/history_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/atomic_file.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Sample times are counted from this moment, and the names of set-aside files are expected to
// spell it out as 20260528-202640. It lies 40 seconds past a whole minute, so a cut-off whole days
// earlier falls inside a minute too.
constexpr HistorySeconds kDbNow = 1'780'000'000;  // 2026-05-28 20:26:40 UTC
const WallTime kDbNowWall = WallClock::from_time_t(kDbNow);

// Only the time, the browser's share and the level vary between samples, so a test can recognise a
// row by its browser figure while every row keeps the same total and the same three groups.
HistorySample sampleAt(HistorySeconds at, double browserMB, StallLevel level = StallLevel::ok) {
    HistorySample s;
    s.at = at;
    s.ramUsedMB = 9000;
    s.ramTotalMB = 16384;
    s.swapUsedMB = 500;
    s.swapTotalMB = 2048;
    s.compressedMB = 0;
    s.pressureFreePct = 40;
    s.load1m = 1.5;
    s.level = level;
    // The last group takes what the other two leave, so the three add up to ramUsedMB: a browser
    // at 3200 gives 3200 + 1000 + 4800 = 9000. A browser above 8000 would turn the remainder
    // negative.
    s.groups = {{"Google Chrome|", "Google Chrome", ConsumerKind::browser, browserMB},
                {"Slack|", "Slack", ConsumerKind::app, 1000},
                {"other", "Everything else", ConsumerKind::other, 8000 - browserMB}};
    return s;
}

std::unique_ptr<HistoryDatabase> openWriter(const fs::path& file,
                                            HistoryDatabase::Options options = {}) {
    auto opened = HistoryDatabase::open(file, HistoryDatabase::Mode::write, kDbNowWall, options);
    // These expectations record a failure without ending the test, and the pointer returned may
    // then be null. A test that needs to stop at that point has to assert the result itself.
    EXPECT_TRUE(opened.database) << opened.problem;
    EXPECT_FALSE(opened.setAside);
    return std::move(opened.database);
}

// A file that cannot be read gives the same empty string as an empty one, so the bytes of a path
// can be taken even where nothing was made.
std::string fileBytes(const fs::path& file) { return readWholeFile(file, 64u << 20).value_or(""); }

// A real database file holding `sql`, made with SQLite itself.
void makeDatabase(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // A fatal assertion can only be used in a function returning void, and it leaves just this
    // function: the calling test carries on.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// The stored minute peaks of one group, oldest first, read with SQLite itself.
std::vector<std::int64_t> peaksOf(const fs::path& file, const std::string& key) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    // Reads the peaks straight from the tables because the range returned by read carries only the
    // averages. Rows still kept as single refreshes have no peak, and the NULL filter leaves them
    // out.
    sqlite3_prepare_v2(db,
                       "SELECT mb_max FROM group_mb JOIN groups ON groups.id = group_mb.grp "
                       "WHERE groups.key = ?1 AND mb_max IS NOT NULL ORDER BY t",
                       -1, &s, nullptr);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the key, so the binding does not depend
    // on how long the caller's string lives.
    sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::int64_t> out;
    while (sqlite3_step(s) == SQLITE_ROW) out.push_back(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

TEST(HistoryDatabase, WritesOneRefreshAndReadsItBack) {
    TempFolder folder;
    // The inner folder does not exist yet, so opening for writing has to create it. Its name has a
    // space to cover such paths as well.
    const fs::path file = folder.path() / "Tarn Wick" / "history.sqlite";
    auto db = openWriter(file);
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->writable());
    // An event is identified by its key. The stall is first written without an end and later
    // written again under the same key, so the three writes below leave three events, not four.
    HistoryEvent stall{"8F4B", HistoryEventKind::stall, kDbNow - 10, std::nullopt, "Warn", "", {}};
    ASSERT_EQ(db->write(sampleAt(kDbNow - 10, 3000, StallLevel::warn), {stall}),
              HistoryWriteStatus::ok);
    stall.endAt = kDbNow;  // the same stall, ended: replaced, not added
    HistoryEvent action{"A1", HistoryEventKind::action, kDbNow - 5, std::nullopt, "Quit Slack", "",
                        950.0};
    ASSERT_EQ(db->write(sampleAt(kDbNow - 5, 3200), {stall, action}), HistoryWriteStatus::ok);
    ASSERT_EQ(db->writeEvents({{"leak|Google Chrome||1",
                                HistoryEventKind::leak,
                                kDbNow,
                                {},
                                "Google Chrome grew 600 MB in 5 min",
                                "Google Chrome|",
                                600.0}}),
              HistoryWriteStatus::ok);

    // Both ends of the range are included: the leak event lies exactly on kDbNow and is expected
    // among the results.
    const HistoryRange r = db->read(kDbNow - 3600, kDbNow);
    ASSERT_EQ(r.points.size(), 2u);
    EXPECT_EQ(r.points[0].at, kDbNow - 10);
    EXPECT_EQ(r.points[0].level, StallLevel::warn);
    EXPECT_EQ(r.points[1].ramUsedMB, 9000);
    EXPECT_EQ(r.points[1].swapUsedMB, 500);
    EXPECT_EQ(r.points[1].pressureFreePct, 40);
    ASSERT_EQ(r.groups.size(), 3u);
    // The values of all points lie in one list, and valuesOf gives the part belonging to one point
    // as a begin and end pointer. Each value refers to its group by index into r.groups.
    const auto [begin, end] = r.valuesOf(1);
    ASSERT_EQ(end - begin, 3);
    double sum = 0;
    for (const HistoryValue* v = begin; v != end; ++v) {
        sum += v->mb;
        if (r.groups[v->group].name == "Google Chrome") {
            EXPECT_EQ(v->mb, 3200);
        }
    }
    EXPECT_EQ(sum, 9000);  // the groups add up to the used memory
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[0].key, "8F4B");
    EXPECT_EQ(r.events[0].endAt, kDbNow);
    EXPECT_EQ(r.events[1].mb, 950.0);
    EXPECT_EQ(r.events[2].kind, HistoryEventKind::leak);
    EXPECT_EQ(r.events[2].groupKey, "Google Chrome|");

    // A reader sees what the writer committed.
    auto reader = HistoryDatabase::open(file, HistoryDatabase::Mode::read, kDbNowWall);
    ASSERT_TRUE(reader.database) << reader.problem;
    EXPECT_FALSE(reader.database->writable());
    // Compares the whole range, so points, groups, values and events must all come out the same
    // through a second connection while the writer is still open.
    EXPECT_EQ(reader.database->read(kDbNow - 3600, kDbNow), r);
    EXPECT_EQ(reader.database->write(sampleAt(kDbNow + 5, 1), {}), HistoryWriteStatus::readOnly);
}

TEST(HistoryDatabase, AFileThatCannotBeUsedIsSetAsideAndANewOneStarted) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        bool setAside;
        bool writable;
    };
    // A missing or empty file simply becomes a new database. Content that is not a usable history
    // is moved away and replaced, while a history with a higher version is left in place and
    // opened for reading only, since replacing it would take the data from the newer program.
    const std::vector<Case> cases = {
        {"nothing there", [](const fs::path&) {}, false, true},
        {"an empty file", [](const fs::path& f) { std::ofstream{f}; }, false, true},
        {"not a database", [](const fs::path& f) { std::ofstream(f) << std::string(9000, 'x'); },
         true, true},
        {"another program's database",
         [](const fs::path& f) { makeDatabase(f, "CREATE TABLE notes(text);"); }, true, true},
        {"a database cut short",
         [](const fs::path& f) {
             {
                 // The inner block closes the writer before the file is cut, so nothing is written
                 // to it afterwards.
                 auto db = openWriter(f);
                 for (int i = 0; i < 400; ++i) db->write(sampleAt(kDbNow - 5 * i, i), {});
             }
             // SQLite could restore pages from a leftover write-ahead log, which would undo the
             // damage. The extra 100 bytes make the cut fall inside a page.
             fs::remove(fs::path(f.string() + "-wal"));
             fs::resize_file(f, fs::file_size(f) / 2 + 100);
         },
         true, true},
        {"a newer version's history",
         [](const fs::path& f) {
             // user_version is a number SQLite keeps in the file header for the application's own
             // use.
             makeDatabase(f, "CREATE TABLE samples(t); PRAGMA user_version=7;");
         },
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const fs::path file = folder.path() / "history.sqlite";
        c.make(file);
        // Taken before opening, because opening may move the file or start a new one under the
        // same name.
        const std::string before = fileBytes(file);
        auto opened = HistoryDatabase::open(file, HistoryDatabase::Mode::write, kDbNowWall);
        ASSERT_TRUE(opened.database) << opened.problem;
        EXPECT_EQ(opened.database->writable(), c.writable) << opened.problem;
        ASSERT_EQ(opened.setAside.has_value(), c.setAside);
        if (c.setAside) {
            EXPECT_EQ(opened.setAside->keptAs.filename().string(),
                      "history.unreadable-20260528-202640.sqlite");
            EXPECT_EQ(fileBytes(opened.setAside->keptAs), before);  // kept as it was
            EXPECT_FALSE(opened.setAside->why.empty());
        } else if (!c.writable) {
            EXPECT_EQ(fileBytes(file), before);  // never written
            EXPECT_NE(opened.problem.find("newer version"), std::string::npos);
            // The write below would be refused on a database open for reading only, so this case
            // ends here.
            continue;
        }
        EXPECT_EQ(opened.database->write(sampleAt(kDbNow, 2000), {}), HistoryWriteStatus::ok);
        // One point means that nothing was carried over. The cut database held refreshes every 5
        // seconds back from kDbNow, so 13 of them would fall within this minute had they survived.
        EXPECT_EQ(opened.database->read(kDbNow - 60, kDbNow).points.size(), 1u);
    }
}

TEST(HistoryDatabase, ADamagedFileFoundWhileWritingIsSetAsideOnce) {
    TempFolder folder;
    const fs::path file = folder.path() / "history.sqlite";
    // The temporary database is destroyed at the end of this statement, so the file is closed
    // before it is replaced.
    openWriter(file)->write(sampleAt(kDbNow - 5, 1000), {});
    // A second damage on the same second gets its own name.
    const fs::path first = folder.path() / "history.unreadable-20260528-202640.sqlite";
    std::ofstream(first) << "earlier";
    // The file is in fact sound: the caller reports the damage and replaceDamaged acts on that
    // word. The name for this second is already taken, so the kept file gets the suffix -2.
    auto opened = HistoryDatabase::replaceDamaged(file, "disk image is malformed", kDbNowWall, {});
    ASSERT_TRUE(opened.database) << opened.problem;
    ASSERT_TRUE(opened.setAside);
    EXPECT_EQ(opened.setAside->keptAs.filename().string(),
              "history.unreadable-20260528-202640-2.sqlite");
    EXPECT_EQ(fileBytes(first), "earlier");
    // The row written at kDbNow - 5 went away with the old file.
    EXPECT_TRUE(opened.database->read(0, kDbNow).empty());
}

TEST(HistoryDatabase, AFolderThatCannotBeWrittenKeepsNoHistoryAndCreatesNothing) {
    struct Case {
        const char* what;
        bool needsPermissions;                          // root writes anywhere
        std::function<fs::path(const fs::path&)> make;  // the data folder
        const char* problem;
    };
    const std::vector<Case> cases = {
        {"a read-only folder", true,
         [](const fs::path& root) {
             fs::create_directories(root / "data");
             // Without the owner's write permission the folder can be entered and listed, but no
             // file can be created in it.
             fs::permissions(root / "data", fs::perms::owner_read | fs::perms::owner_exec);
             return root / "data";
         },
         "Permission denied"},
        {"a file where the folder should be", false,
         [](const fs::path& root) {
             std::ofstream{root / "data"} << "x";
             return root / "data";
         },
         "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsPermissions && ::geteuid() == 0) continue;
        TempFolder folder;
        const fs::path data = c.make(folder.path());
        auto opened = HistoryDatabase::open(data / "history.sqlite", HistoryDatabase::Mode::write,
                                            kDbNowWall);
        fs::permissions(data, fs::perms::owner_all);
        EXPECT_FALSE(opened.database);
        EXPECT_FALSE(opened.setAside);
        // The problem has to carry the system's own error text, which tells the two causes apart.
        EXPECT_NE(opened.problem.find(c.problem), std::string::npos) << opened.problem;
        // In the second case the path is a plain file holding one byte, for which is_empty would
        // be false, so only a real folder is checked.
        if (fs::is_directory(data)) {
            EXPECT_TRUE(fs::is_empty(data));
        }
    }
}

TEST(HistoryDatabase, ASecondWriterOnlyReadsWhileTheFirstHoldsTheFile) {
    TempFolder folder;
    const fs::path file = folder.path() / "history.sqlite";
    auto first = openWriter(file);
    // Asking for write access while another writer holds the file is not a failure: the caller
    // gets a database that can read, along with a problem text explaining why it cannot write.
    auto second = HistoryDatabase::open(file, HistoryDatabase::Mode::write, kDbNowWall);
    ASSERT_TRUE(second.database) << second.problem;
    EXPECT_FALSE(second.database->writable());
    EXPECT_NE(second.problem.find("another copy"), std::string::npos) << second.problem;
    EXPECT_EQ(second.database->write(sampleAt(kDbNow, 1), {}), HistoryWriteStatus::readOnly);
    EXPECT_EQ(second.database->compact(kDbNow), HistoryWriteStatus::readOnly);

    // The first keeps writing while the second reads in another thread.
    std::atomic<bool> done = false;
    std::atomic<int> reads = 0;
    std::thread reader([&] {
        while (!done) {
            const auto r = second.database->read(0, kDbNow + 3600);
            for (std::size_t i = 0; i < r.points.size(); ++i) {
                const auto [b, e] = r.valuesOf(i);
                // Each sample stores three groups. A smaller count would mean that the read saw a
                // point before its values were committed.
                EXPECT_EQ(e - b, 3);  // never a row without its values
            }
            ++reads;
        }
    });
    // Writes overlap reads: at least 300 rows, and on until the reader has read 20 times.
    int written = 0;
    // The status is kept and checked only after the join. A fatal assertion inside the loop would
    // leave the test with the thread still joinable, and destroying such a thread ends the
    // program.
    HistoryWriteStatus status = HistoryWriteStatus::ok;
    // The limit of 3000 stops the loop if the reader is slow, and at one row a second it keeps
    // every row inside the hour that is read. The counter also rises after a failed write, so it
    // equals the stored rows only when the status is ok.
    for (; status == HistoryWriteStatus::ok && (written < 300 || (reads < 20 && written < 3000));
         ++written) {
        status = first->write(sampleAt(kDbNow + written, 1000 + written), {});
    }
    // The reader loops until this is set, so joining first would never return.
    done = true;
    reader.join();
    ASSERT_EQ(status, HistoryWriteStatus::ok) << first->lastError();
    EXPECT_GE(reads.load(), 1);
    EXPECT_EQ(second.database->read(0, kDbNow + 3600).points.size(),
              static_cast<std::size_t>(written));

    // Once the first has gone, a new writer may write.
    first.reset();
    second.database.reset();
    EXPECT_TRUE(openWriter(file)->writable());
}

TEST(HistoryDatabase, AFullDiskStopsTheWriteAndKeepsWhatWasWritten) {
    TempFolder folder;
    const fs::path file = folder.path() / "history.sqlite";
    HistoryDatabase::Options small;
    // A low page limit makes SQLite report a full database without filling a real disk.
    small.maxPageCount = 24;
    auto db = openWriter(file, small);
    ASSERT_TRUE(db);
    int written = 0;
    HistoryWriteStatus status = HistoryWriteStatus::ok;
    while (status == HistoryWriteStatus::ok && written < 100000) {
        status = db->write(sampleAt(kDbNow + written, written), {});
        // Counts successful writes only, so the refused one is not expected among the stored rows.
        // The limit in the loop condition keeps the test finite if the database never fills.
        if (status == HistoryWriteStatus::ok) ++written;
    }
    EXPECT_EQ(status, HistoryWriteStatus::full) << db->lastError();
    EXPECT_GT(written, 10);
    // An exact match shows that the refused write left no partial row behind.
    EXPECT_EQ(db->read(0, kDbNow + 200000).points.size(), static_cast<std::size_t>(written));
    EXPECT_EQ(db->write(sampleAt(kDbNow + written + 1, 5), {}), HistoryWriteStatus::full);
    // Making room (the oldest rows age out) lets writing carry on.
    EXPECT_EQ(db->compact(kDbNow + written + HistoryDatabase::kMinuteKeepSeconds),
              HistoryWriteStatus::ok);
    EXPECT_EQ(db->write(sampleAt(kDbNow + written + 2, 5), {}), HistoryWriteStatus::ok);
}

TEST(HistoryDatabase, CompactionTurnsRefreshesOlderThanADayIntoMinutesAndForgetsAMonth) {
    TempFolder folder;
    const fs::path file = folder.path() / "history.sqlite";
    auto db = openWriter(file);
    ASSERT_TRUE(db);
    const HistorySeconds dayAgo = kDbNow - HistoryDatabase::kRefreshKeepSeconds;
    // With a keep time of one day the cut-off is at minuteStart + 160, inside the third minute.
    // Compaction folds whole minutes only, so that minute keeps all 12 of its refreshes, including
    // those from before the cut-off.
    const HistorySeconds minuteStart = dayAgo / 60 * 60 - 120;  // two whole minutes before
    // Two minutes of refreshes before the cut-off and one after; a refresh in the second minute
    // is Critical.
    for (HistorySeconds t = minuteStart; t < minuteStart + 180; t += 5) {
        const StallLevel level = t == minuteStart + 65 ? StallLevel::critical : StallLevel::ok;
        ASSERT_EQ(db->write(sampleAt(t, 2000 + static_cast<double>(t - minuteStart), level), {}),
                  HistoryWriteStatus::ok);
    }
    // Something from 31 days ago, with an event; an old stall that never ended stays.
    db->write(sampleAt(kDbNow - 31 * 86400, 1000),
              {{"old", HistoryEventKind::action, kDbNow - 31 * 86400, {}, "Quit", "", {}},
               {"open", HistoryEventKind::stall, kDbNow - 31 * 86400, {}, "Warn", "", {}}});
    db->write(sampleAt(kDbNow, 1000), {});

    ASSERT_EQ(db->compact(kDbNow), HistoryWriteStatus::ok) << db->lastError();
    const auto r = db->read(0, kDbNow);
    std::vector<HistorySeconds> times;
    for (const auto& p : r.points) times.push_back(p.at);
    // Two folded minutes, twelve refreshes and the row at kDbNow make 15 points. The row from 31
    // days ago is gone.
    std::vector<HistorySeconds> expected = {minuteStart, minuteStart + 60};
    for (HistorySeconds t = minuteStart + 120; t < minuteStart + 180; t += 5) expected.push_back(t);
    expected.push_back(kDbNow);
    EXPECT_EQ(times, expected);

    const HistoryPoint& first = r.points[0];
    EXPECT_EQ(first.spanSeconds, 60);
    EXPECT_EQ(first.level, StallLevel::ok);
    EXPECT_EQ(r.points[1].level, StallLevel::critical);
    // The browser went 2000, 2005 … 2055 in the first minute: its average is read back, its peak
    // stays in the file beside it.
    for (std::size_t i = 0; i < 2; ++i) {
        const auto [b, e] = r.valuesOf(i);
        for (const HistoryValue* v = b; v != e; ++v) {
            if (r.groups[v->group].name != "Google Chrome") continue;
            EXPECT_EQ(v->mb, i == 0 ? 2028 : 2088);  // whole MB of 2027.5 and 2087.5
        }
    }
    // The second minute ran from 2060 to 2115. Chrome is also in the rows that were not folded,
    // but those store no peak, so only two figures come back.
    EXPECT_EQ(peaksOf(file, "Google Chrome|"), (std::vector<std::int64_t>{2055, 2115}));
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].key, "open");
    // A second compaction finds nothing more to fold.
    ASSERT_EQ(db->compact(kDbNow), HistoryWriteStatus::ok);
    // Rows that are already minutes must not be folded or dropped by a repeated run.
    EXPECT_EQ(db->read(0, kDbNow).points.size(), r.points.size());
}

TEST(HistoryDatabase, GroupsNoRowNamesAnyMoreAreForgottenAndComeBackWhenSeenAgain) {
    TempFolder folder;
    auto db = openWriter(folder.path() / "history.sqlite");
    ASSERT_TRUE(db);
    HistorySample lonely = sampleAt(kDbNow - 40 * 86400, 100);
    // This sample is the only one naming the group. Once its row ages out, nothing refers to the
    // group any more and compaction can drop it.
    lonely.groups = {{"Gone|", "Gone", ConsumerKind::app, 300}};
    db->write(lonely, {});
    db->write(sampleAt(kDbNow, 1000), {});
    ASSERT_EQ(db->compact(kDbNow), HistoryWriteStatus::ok);
    lonely.at = kDbNow + 5;
    // The same open database wrote this group before compaction removed it, so anything remembered
    // about its old entry must not be reused: the group has to be stored afresh.
    ASSERT_EQ(db->write(lonely, {}), HistoryWriteStatus::ok) << db->lastError();
    const auto r = db->read(kDbNow + 5, kDbNow + 5);
    // The range lists only groups used by its own rows, so the three groups written at kDbNow do
    // not appear.
    ASSERT_EQ(r.groups.size(), 1u);
    EXPECT_EQ(r.groups[0].name, "Gone");
}

}  // namespace
}  // namespace tarnwick
