#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/reference_date.h"
#include "history/history_minutes.h"
#include "history/history_types.h"
#include "history/sqlite_statement.h"

namespace tarnwick {

// What became of a history file that could not be used as it was.
struct HistorySetAside {
    std::filesystem::path file;    // the database
    std::string why;               // what is wrong with it
    std::filesystem::path keptAs;  // where it is now
};

// How a write or a compaction went.
enum class HistoryWriteStatus {
    ok,
    full,      // the disk (or the file's size limit) is full: nothing was written
    corrupt,   // the file turned out damaged: it must be set aside
    readOnly,  // this connection may not write (another copy writes, or a read-only file)
    failed,    // anything else (busy beyond the timeout, I/O): nothing was written
};

// The memory history in one SQLite file: a row per refresh for the last day, a row per minute
// (averages and maxima) for the last 30 days, the groups' values beside each row, and the events
// the picture marks. One writer per file, held with a lock beside it; readers open it read-only.
// Synchronous; one object is used by one thread at a time.
class HistoryDatabase {
public:
    enum class Mode { write, read };

    struct Options {
        int busyTimeoutMs = 2000;
        // The largest file the database may grow to, in pages; none: the disk's own limit.
        // Tests reach a full disk with it.
        std::optional<std::int64_t> maxPageCount;
    };

    // Refreshes stay a day, minutes 30 days.
    static constexpr HistorySeconds kRefreshKeepSeconds = 24 * 3600;
    static constexpr HistorySeconds kMinuteKeepSeconds = 30 * 24 * 3600;
    // A refresh keeps this many groups, and so does a minute.
    static constexpr std::size_t kKeptGroups = 16;
    static constexpr int kSchemaVersion = 1;

    struct Opened {
        std::unique_ptr<HistoryDatabase> database;  // none when the history cannot be kept
        std::optional<HistorySetAside> setAside;    // a damaged file was moved out of the way
        std::string problem;                        // why there is no database, or why read-only
    };

    // Opens (for writing: creates) the history at `file`. A file that is no database, is damaged
    // or holds something else is moved aside to "history.unreadable-<UTC time>.sqlite" and a new
    // one started. For writing, a file another writer holds opens read-only, with `problem`
    // saying so. `now` names a file set aside.
    static Opened open(const std::filesystem::path& file, Mode mode, WallTime now, Options options);
    static Opened open(const std::filesystem::path& file, Mode mode, WallTime now) {
        return open(file, mode, now, Options{});
    }
    // A writer found the file damaged while using it (and has been closed): the file is moved
    // aside and a new one started.
    static Opened replaceDamaged(const std::filesystem::path& file, const std::string& why,
                                 WallTime now, Options options);

    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase&) = delete;
    HistoryDatabase& operator=(const HistoryDatabase&) = delete;

    bool writable() const { return writable_; }
    const std::filesystem::path& file() const { return file_; }

    // One refresh and the events that came with it, in one transaction.
    HistoryWriteStatus write(const HistorySample& sample, const std::vector<HistoryEvent>& events);
    // Events alone (a notification between refreshes).
    HistoryWriteStatus writeEvents(const std::vector<HistoryEvent>& events);
    // Refreshes older than a day become minutes; minutes and events older than 30 days go.
    HistoryWriteStatus compact(HistorySeconds now);

    // The rows with from <= time <= to, and the events that touch eventsFrom (from when none)
    // to `to`. An unreadable stretch reads as empty.
    HistoryRange read(HistorySeconds from, HistorySeconds to,
                      std::optional<HistorySeconds> eventsFrom = std::nullopt);
    // The time of the newest row; none when the history is empty.
    std::optional<HistorySeconds> newestAt();

    // The database file's size with its write-ahead log.
    std::uintmax_t diskBytes() const;
    // The message of the last failure, for the log.
    const std::string& lastError() const { return lastError_; }

private:
    HistoryDatabase(std::filesystem::path file, sqlite3* db, bool writable, int lockFd);

    bool prepare();
    HistoryWriteStatus fail(int code);
    HistoryWriteStatus writeInTransaction(const HistorySample* sample,
                                          const std::vector<HistoryEvent>& events);
    int writeRow(const HistoryRow& row);
    int writeEvent(const HistoryEvent& event);
    std::optional<std::int64_t> groupId(const HistoryGroupValue& group);
    int compactRefreshes(HistorySeconds cutoff);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    bool writable_ = false;
    int lockFd_ = -1;
    std::string lastError_;
    // The groups table as far as this writer has seen it: key -> (id, name, kind).
    struct KnownGroup {
        std::int64_t id = 0;
        std::string name;
        ConsumerKind kind = ConsumerKind::other;
    };
    std::map<std::string, KnownGroup, std::less<>> groups_;

    SqliteStatement insertSample_, deleteGroupValues_, insertGroupValue_, upsertEvent_;
    SqliteStatement findGroup_, insertGroup_, renameGroup_;
};

// Where the history lives: "Tarn Wick/history.sqlite" beside the stall ledger.
std::filesystem::path historyFileBeside(const std::filesystem::path& ledgerFile);

}  // namespace tarnwick
