/*
 * Keeps the memory history in one SQLite file: opening checks or creates it, samples and events
 * are stored in transactions, old refreshes are thinned to averages and later deleted, and ranges
 * are read back. A lock file beside the database admits one writer, and whoever fails to get it
 * falls back to reading. Writes share prepared statements and a cache of group ids, which is
 * emptied when a rollback or compaction may have made it stale. The inner steps pass SQLite codes
 * upward, and the outer calls turn them into a status.
 */
#include "history/history_database.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <system_error>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// In samples, t is the row's time and seconds its span; a span of 0 marks a single refresh, which
// compaction later replaces with an average. The primary key of group_mb starts with t, so the
// values of a time range lie together and come out in time order. No foreign keys tie the tables,
// so code that deletes samples has to delete their group values as well.
constexpr const char* kSchema = R"SQL(
CREATE TABLE groups(
  id INTEGER PRIMARY KEY,
  key TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  kind TEXT NOT NULL);
CREATE TABLE samples(
  t INTEGER PRIMARY KEY,
  seconds INTEGER NOT NULL,
  ram_used INTEGER NOT NULL,
  ram_used_max INTEGER,
  ram_total INTEGER NOT NULL,
  swap_used INTEGER NOT NULL,
  swap_used_max INTEGER,
  swap_total INTEGER NOT NULL,
  compressed INTEGER,
  pressure_free REAL,
  pressure_free_min REAL,
  load REAL,
  load_max REAL,
  level INTEGER NOT NULL);
CREATE TABLE group_mb(
  t INTEGER NOT NULL,
  grp INTEGER NOT NULL,
  mb INTEGER NOT NULL,
  mb_max INTEGER,
  PRIMARY KEY(t, grp)) WITHOUT ROWID;
CREATE TABLE events(
  id INTEGER PRIMARY KEY,
  key TEXT NOT NULL UNIQUE,
  kind TEXT NOT NULL,
  t INTEGER NOT NULL,
  end_t INTEGER,
  label TEXT NOT NULL,
  grp_key TEXT,
  mb REAL);
CREATE INDEX events_by_time ON events(t);
)SQL";

// A file with the current version number that lacks one of these counts as foreign; additional
// tables do no harm.
constexpr const char* kExpectedTables[] = {"groups", "samples", "group_mb", "events"};

// Whole megabytes on disk: the picture is drawn in gigabytes.
std::int64_t wholeMB(double mb) {
    // The required columns are NOT NULL, so a figure that is not finite is stored as 0.
    if (!std::isfinite(mb)) return 0;
    // Clamped first because llround has no defined result for values beyond 64 bits. 511.6 is
    // stored as 512.
    return std::llround(std::clamp(mb, -1e15, 1e15));
}

std::optional<double> finiteOrNone(std::optional<double> value) {
    // An infinite or NaN figure is stored as NULL, just like one that was not measured.
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<std::int64_t> wholeMBOrNone(std::optional<double> mb) {
    // Unlike wholeMB, this keeps an unknown figure apart from 0, for the columns that allow NULL.
    if (!mb || !std::isfinite(*mb)) return std::nullopt;
    return wholeMB(*mb);
}

bool isDamage(int code) {
    // Connections report extended codes, whose low byte is the primary one: SQLITE_CORRUPT_INDEX
    // is 779, and 779 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Maps a result code to what the caller can act on; the mask folds extended codes into their
// primary ones, and anything not listed counts as a plain failure.
HistoryWriteStatus statusOf(int code) {
    switch (code & 0xff) {
        case SQLITE_OK:
        case SQLITE_DONE:
        case SQLITE_ROW:
            return HistoryWriteStatus::ok;
        case SQLITE_FULL:
            return HistoryWriteStatus::full;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return HistoryWriteStatus::corrupt;
        case SQLITE_READONLY:
            return HistoryWriteStatus::readOnly;
        default:
            return HistoryWriteStatus::failed;
    }
}

std::string utcStamp(WallTime now) {
    const std::time_t t = WallClock::to_time_t(now);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    return text;
}

// The first free "history.unreadable-20261214-034500[-N].sqlite" beside `file`.
fs::path asideName(const fs::path& file, WallTime now) {
    const std::string stem = file.stem().string() + ".unreadable-" + utcStamp(now);
    const std::string extension = file.extension().string();
    fs::path candidate = file.parent_path() / (stem + extension);
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as taken too. A free name
    // matters because renaming onto an existing file would replace it.
    for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n)
        candidate = file.parent_path() / (stem + "-" + std::to_string(n) + extension);
    return candidate;
}

fs::path withSuffix(const fs::path& file, const char* suffix) {
    // Appended to the whole name rather than replacing the extension, since SQLite itself names
    // the log history.sqlite-wal.
    return fs::path(file.string() + suffix);
}

// Moves the database and its log aside; the shared-memory index belongs to no one then.
std::optional<HistorySetAside> moveAside(const fs::path& file, const std::string& why, WallTime now,
                                         std::string& problem) {
    const fs::path aside = asideName(file, now);
    std::error_code ec;
    // The main file goes first: if that fails, nothing has moved and the caller can give up with
    // the files as they were.
    fs::rename(file, aside, ec);
    if (ec) {
        problem = "cannot move the damaged history " + file.string() + " aside: " + ec.message();
        return std::nullopt;
    }
    // The log has to leave along with its database and keep the matching name. Otherwise SQLite
    // would find an old log beside the new file, and the file set aside would lack its latest
    // commits.
    if (fs::exists(withSuffix(file, "-wal"), ec)) {
        fs::rename(withSuffix(file, "-wal"), withSuffix(aside, "-wal"), ec);
    }
    fs::remove(withSuffix(file, "-shm"), ec);
    return HistorySetAside{file, why, aside};
}

// A plain holder without a destructor: whoever has it must either close the handle or pass it on
// to a HistoryDatabase.
struct Connection {
    sqlite3* db = nullptr;
    int code = SQLITE_OK;
    std::string error;

    void close() {
        sqlite3_close_v2(db);
        db = nullptr;
    }
};

Connection connect(const fs::path& file, bool writable, const HistoryDatabase::Options& options) {
    Connection c;
    // Only a writer may create the file. SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the
    // connection, so two threads must not use one HistoryDatabase at the same time.
    const int flags =
        (writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
        SQLITE_OPEN_NOMUTEX;
    c.code = sqlite3_open_v2(file.c_str(), &c.db, flags, nullptr);
    if (c.code != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails; it carries the message and
        // still has to be closed.
        c.error = c.db ? sqlite3_errmsg(c.db) : sqlite3_errstr(c.code);
        c.close();
        return c;
    }
    sqlite3_extended_result_codes(c.db, 1);
    // Makes SQLite wait this long for another connection's lock before it reports the database as
    // busy.
    sqlite3_busy_timeout(c.db, options.busyTimeoutMs);
    return c;
}

// One text answer of a pragma or query; the code of the failure otherwise.
int singleText(sqlite3* db, const char* sql, std::string& out) {
    SqliteStatement s(db, sql);
    if (!s.valid()) return s.prepareStatus();
    const int code = s.step();
    if (code == SQLITE_ROW) {
        out = s.text(0);
        return SQLITE_OK;
    }
    // An answer without rows is a success that leaves the output untouched, so the caller's
    // initial value stands.
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

// Decides what opening does: an empty file gets its tables, a foreign one is moved aside by a
// writer, and a newer one is read but not written.
enum class SchemaState { empty, current, foreign, newer };

// What the file holds; the code of a failure while finding out.
int inspectSchema(sqlite3* db, SchemaState& state) {
    std::string version, tables;
    if (int code = singleText(db, "PRAGMA user_version", version); code != SQLITE_OK) return code;
    if (int code = singleText(db, "SELECT group_concat(name, ',') FROM sqlite_schema", tables);
        code != SQLITE_OK) {
        return code;
    }
    const long number = std::strtol(version.c_str(), nullptr, 10);
    // A new database has version 0 and no objects. Version 0 with objects in it is some other
    // program's file and ends up as foreign.
    if (number == 0 && tables.empty()) {
        state = SchemaState::empty;
    } else if (number > HistoryDatabase::kSchemaVersion) {
        state = SchemaState::newer;
    } else if (number == HistoryDatabase::kSchemaVersion) {
        state = SchemaState::current;
        // The commas at both ends make whole names match, so a table called old_samples does not
        // pass for samples.
        const std::string list = "," + tables + ",";
        for (const char* table : kExpectedTables) {
            if (list.find(std::string(",") + table + ",") == std::string::npos)
                state = SchemaState::foreign;
        }
    } else {
        // Reached with an older number as well, since there is no upgrade from earlier schemas.
        state = SchemaState::foreign;
    }
    return SQLITE_OK;
}

// Holds the writer's lock beside the database; -1 with errno set when it cannot.
int takeWriterLock(const fs::path& file, bool& heldElsewhere) {
    heldElsewhere = false;
    const fs::path lock = withSuffix(file, ".lock");
    // A separate file is locked so that the lock outlives moving the database aside. O_CLOEXEC
    // keeps started programs from inheriting the descriptor, which would hold the lock after this
    // process let go, and O_NOFOLLOW refuses a symbolic link in its place.
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return -1;
    // Does not wait: a second writer learns at once that the lock is taken. The lock lasts until
    // the descriptor is closed; the file itself stays.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved because close may overwrite errno, which the caller turns into its message.
        const int error = errno;
        ::close(fd);
        heldElsewhere = error == EWOULDBLOCK;
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

fs::path historyFileBeside(const fs::path& ledgerFile) {
    return ledgerFile.parent_path() / "history.sqlite";
}

// Takes over the connection and the lock descriptor, both released by the destructor; -1 stands
// for no lock.
HistoryDatabase::HistoryDatabase(fs::path file, sqlite3* db, bool writable, int lockFd)
    : file_(std::move(file)), db_(db), writable_(writable), lockFd_(lockFd) {}

HistoryDatabase::~HistoryDatabase() {
    // Statements go before their connection.
    insertSample_ = {};
    deleteGroupValues_ = {};
    insertGroupValue_ = {};
    upsertEvent_ = {};
    findGroup_ = {};
    insertGroup_ = {};
    renameGroup_ = {};
    sqlite3_close_v2(db_);
    // The lock goes last, because closing the connection may still write the log back into the
    // database, and no other writer should start before that is done.
    if (lockFd_ >= 0) ::close(lockFd_);
}

// Replaces a file found damaged while in use. The HistoryDatabase that had it open must be
// destroyed first: flock treats a second descriptor in the same process as a rival, so opening
// would otherwise fall back to reading.
HistoryDatabase::Opened HistoryDatabase::replaceDamaged(const fs::path& file,
                                                        const std::string& why, WallTime now,
                                                        Options options) {
    Opened out;
    out.setAside = moveAside(file, why, now, out.problem);
    if (!out.setAside) return out;
    Opened fresh = open(file, Mode::write, now, options);
    // The fresh opening knows nothing of the earlier move, so the record of it is put in for the
    // caller to report.
    fresh.setAside = out.setAside;
    return fresh;
}

HistoryDatabase::Opened HistoryDatabase::open(const fs::path& file, Mode mode, WallTime now,
                                              Options options) {
    Opened out;
    bool writable = mode == Mode::write;
    int lockFd = -1;
    if (writable) {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        bool heldElsewhere = false;
        lockFd = takeWriterLock(file, heldElsewhere);
        if (lockFd < 0) {
            out.problem = heldElsewhere
                              ? "another copy of Pellmark keeps the history " + file.string()
                              : "cannot keep the history in " + file.parent_path().string() + ": " +
                                    std::strerror(errno);
            // Without the lock the file is opened for reading, with the problem text kept, so the
            // caller can receive both a database and a reason why it does not write.
            writable = false;
            std::error_code exists;
            // A reader cannot create the file, so there is nothing to go on with.
            if (!fs::exists(file, exists)) return out;
        }
    }

    // At most twice: a damaged file is moved aside and a new one started.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Connection c = connect(file, writable, options);
        std::string why;
        int code = c.code;
        // Only read until it is clear what the file holds: a file set aside or left to a newer
        // version stays exactly as it was.
        std::string answer;
        // The check stops at the first problem it finds and answers "ok" when there is none.
        if (code == SQLITE_OK) code = singleText(c.db, "PRAGMA quick_check(1)", answer);
        if (code == SQLITE_OK && answer != "ok") {
            // A bad answer arrives as an ordinary row, so the code is set by hand to lead into the
            // set-aside path below.
            code = SQLITE_CORRUPT;
            why = "the file is damaged (" + answer + ")";
        }
        SchemaState state = SchemaState::empty;
        if (code == SQLITE_OK) code = inspectSchema(c.db, state);
        if (code == SQLITE_OK && state == SchemaState::foreign) {
            // Treated like damage, so that a writer moves the file aside instead of adding tables
            // to it.
            code = SQLITE_NOTADB;
            why = "the file holds something other than Pellmark's history";
        }
        if (code == SQLITE_OK && state == SchemaState::newer) {
            // A newer version's history is left as it is: read, never written.
            if (writable) {
                out.problem =
                    "the history " + file.string() + " was written by a newer version of Pellmark";
            }
            writable = false;
        }
        if (code == SQLITE_OK) {
            if (writable) {
                // With a write-ahead log, readers can go on while the writer commits. The setting
                // is stored in the file, hence the wait until its contents are known.
                code = singleText(c.db, "PRAGMA journal_mode=WAL", answer);
                if (code == SQLITE_OK) {
                    // In this mode a power cut may lose the latest commits but does not damage the
                    // file. The size limit cuts a grown log back to 4 MiB (4 * 1024 * 1024 bytes).
                    code = sqliteExec(c.db,
                                      "PRAGMA synchronous=NORMAL; "
                                      "PRAGMA journal_size_limit=4194304;");
                }
                // Beyond this many pages writes fail with SQLITE_FULL, which statusOf reports as
                // full.
                if (code == SQLITE_OK && options.maxPageCount) {
                    code = sqliteExec(
                        c.db, "PRAGMA max_page_count=" + std::to_string(*options.maxPageCount));
                }
            } else {
                // The connection then refuses changes even where the file was opened with write
                // access.
                code = sqliteExec(c.db, "PRAGMA query_only=1");
            }
        }
        if (code != SQLITE_OK && why.empty()) {
            // Read before the connection is closed, since the message belongs to it.
            why = c.db ? sqlite3_errmsg(c.db) : (c.error.empty() ? sqlite3_errstr(code) : c.error);
        }
        if (code == SQLITE_OK && state == SchemaState::empty) {
            if (!writable) {
                c.close();
                if (lockFd >= 0) ::close(lockFd);
                if (out.problem.empty()) out.problem = "no history yet";
                return out;
            }
            // The tables and the version number are committed together, so an interrupted start
            // leaves an empty file, not a half-made one that would later count as foreign.
            code = sqliteExec(c.db, std::string("BEGIN;") + kSchema + "PRAGMA user_version=" +
                                        std::to_string(kSchemaVersion) + ";COMMIT;");
            if (code != SQLITE_OK) {
                why = sqlite3_errmsg(c.db);
                sqliteExec(c.db, "ROLLBACK");
            }
        }
        if (code == SQLITE_OK) {
            // From this point the object owns the connection and the lock, so the returns below
            // close neither by hand.
            std::unique_ptr<HistoryDatabase> db(new HistoryDatabase(file, c.db, writable, lockFd));
            // Happens when a newer version's file turned a writer into a reader. The lock is given
            // up for others, and -1 keeps the destructor from closing the descriptor a second
            // time.
            if (!writable && lockFd >= 0) {
                ::close(lockFd);
                db->lockFd_ = -1;
            }
            if (!db->prepare()) {
                out.problem = "cannot use the history " + file.string() + ": " + db->lastError_;
                return out;
            }
            out.database = std::move(db);
            return out;
        }
        c.close();
        // Only a writer moves a file aside, only for damage and only once. A busy file, missing
        // rights or a full disk end the attempt with the file left in place.
        if (!isDamage(code) || !writable || attempt > 0) {
            if (lockFd >= 0) ::close(lockFd);
            out.problem = "cannot open the history " + file.string() + ": " + why;
            return out;
        }
        // The lock stays held into the second attempt, so no other writer can create the file in
        // between.
        out.setAside = moveAside(file, why, now, out.problem);
        if (!out.setAside) {
            if (lockFd >= 0) ::close(lockFd);
            return out;
        }
    }
    if (lockFd >= 0) ::close(lockFd);
    return out;
}

bool HistoryDatabase::prepare() {
    auto make = [this](SqliteStatement& s, const char* sql) {
        s = SqliteStatement(db_, sql);
        // Keeps the first message; the chain of && below stops at the first statement that fails.
        if (!s.valid() && lastError_.empty()) lastError_ = sqlite3_errmsg(db_);
        return s.valid();
    };
    // Reading prepares its own statements, so a read-only database needs none of these.
    if (!writable_) return true;
    // Samples and group values replace rows with the same key, so writing the same second again
    // overwrites it. Events are matched by key and updated in place, which lets a stall stored
    // without an end receive one later while its id stays the same.
    return make(insertSample_,
                "INSERT OR REPLACE INTO samples(t, seconds, ram_used, ram_used_max, ram_total, "
                "swap_used, swap_used_max, swap_total, compressed, pressure_free, "
                "pressure_free_min, load, load_max, level) "
                "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)") &&
           make(deleteGroupValues_, "DELETE FROM group_mb WHERE t = ?1") &&
           make(insertGroupValue_,
                "INSERT OR REPLACE INTO group_mb(t, grp, mb, mb_max) VALUES(?1, ?2, ?3, ?4)") &&
           make(upsertEvent_,
                "INSERT INTO events(key, kind, t, end_t, label, grp_key, mb) "
                "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(key) DO UPDATE SET "
                "kind = excluded.kind, t = excluded.t, end_t = excluded.end_t, "
                "label = excluded.label, grp_key = excluded.grp_key, mb = excluded.mb") &&
           make(findGroup_, "SELECT id, name, kind FROM groups WHERE key = ?1") &&
           make(insertGroup_, "INSERT INTO groups(key, name, kind) VALUES(?1, ?2, ?3)") &&
           make(renameGroup_, "UPDATE groups SET name = ?2, kind = ?3 WHERE id = ?1");
}

HistoryWriteStatus HistoryDatabase::fail(int code) {
    // Must run before the next call on the connection, such as ROLLBACK, which would replace the
    // message.
    lastError_ = std::string(sqlite3_errstr(code)) + ": " + sqlite3_errmsg(db_);
    return statusOf(code);
}

std::optional<std::int64_t> HistoryDatabase::groupId(const HistoryGroupValue& group) {
    const std::string kind(consumerKindText(group.kind));
    // Looks in the cache, then in the table, and inserts the group if neither has it. All callers
    // are inside a write transaction, so a rollback has to empty the cache, which may hold ids
    // that no longer exist.
    auto known = groups_.find(group.key);
    if (known == groups_.end()) {
        findGroup_.bind(1, std::string_view(group.key));
        const int code = findGroup_.step();
        KnownGroup found;
        bool exists = false;
        if (code == SQLITE_ROW) {
            found = {findGroup_.integer(0), findGroup_.text(1),
                     consumerKindFrom(findGroup_.text(2))};
            exists = true;
        }
        // Ends the query once its columns have been copied; resetting makes the row unreadable.
        findGroup_.reset();
        if (code != SQLITE_ROW && code != SQLITE_DONE) {
            fail(code);
            return std::nullopt;
        }
        if (!exists) {
            insertGroup_.bind(1, std::string_view(group.key));
            insertGroup_.bind(2, std::string_view(group.name));
            insertGroup_.bind(3, std::string_view(kind));
            if (const int inserted = insertGroup_.run(); inserted != SQLITE_DONE) {
                fail(inserted);
                return std::nullopt;
            }
            // The row id belongs to the connection's latest insert, so it is fetched before any
            // other insert runs.
            found = {sqlite3_last_insert_rowid(db_), group.name, group.kind};
        }
        known = groups_.emplace(group.key, std::move(found)).first;
    }
    // The key identifies a group, while name and kind may change: the latest ones win, for older
    // rows too. A group just inserted matches and skips the update.
    if (known->second.name != group.name || known->second.kind != group.kind) {
        renameGroup_.bind(1, known->second.id);
        renameGroup_.bind(2, std::string_view(group.name));
        renameGroup_.bind(3, std::string_view(kind));
        if (const int code = renameGroup_.run(); code != SQLITE_DONE) {
            fail(code);
            return std::nullopt;
        }
        // The cache follows only after the update has succeeded, so a failure does not leave it
        // claiming the new name.
        known->second.name = group.name;
        known->second.kind = group.kind;
    }
    return known->second.id;
}

int HistoryDatabase::writeRow(const HistoryRow& row) {
    // Writes one row with its group values and returns SQLITE_DONE or the first failing code. It
    // opens no transaction itself, so the caller must have one for the parts to stand or fall
    // together.
    SqliteStatement& s = insertSample_;
    s.bind(1, std::int64_t{row.at});
    s.bind(2, std::int64_t{row.spanSeconds});
    s.bind(3, wholeMB(row.ramUsedMB));
    s.bind(4, wholeMB(row.ramUsedMaxMB));
    s.bind(5, wholeMB(row.ramTotalMB));
    s.bind(6, wholeMB(row.swapUsedMB));
    s.bind(7, wholeMB(row.swapUsedMaxMB));
    s.bind(8, wholeMB(row.swapTotalMB));
    s.bind(9, wholeMBOrNone(row.compressedMB));
    s.bind(10, finiteOrNone(row.pressureFreePct));
    s.bind(11, finiteOrNone(row.pressureFreeMinPct));
    s.bind(12, finiteOrNone(row.load1m));
    s.bind(13, finiteOrNone(row.load1mMax));
    s.bind(14, std::int64_t{static_cast<int>(row.level)});
    if (const int code = s.run(); code != SQLITE_DONE) return code;
    // Replacing a sample leaves its old group values behind. If the earlier row had groups 1 and 2
    // and the new one has 1 alone, group 2 would linger without this.
    deleteGroupValues_.bind(1, std::int64_t{row.at});
    if (const int code = deleteGroupValues_.run(); code != SQLITE_DONE) return code;
    for (const auto& g : row.groups) {
        insertGroupValue_.bind(1, std::int64_t{row.at});
        insertGroupValue_.bind(2, g.id);
        insertGroupValue_.bind(3, wholeMB(g.mb));
        // For a single refresh the maximum equals the value itself, so NULL is stored; averaged
        // rows carry a real maximum.
        if (row.spanSeconds > 0) {
            insertGroupValue_.bind(4, wholeMB(g.maxMB));
        } else {
            insertGroupValue_.bindNull(4);
        }
        if (const int code = insertGroupValue_.run(); code != SQLITE_DONE) return code;
    }
    return SQLITE_DONE;
}

int HistoryDatabase::writeEvent(const HistoryEvent& e) {
    SqliteStatement& s = upsertEvent_;
    s.bind(1, std::string_view(e.key));
    s.bind(2, historyEventKindText(e.kind));
    s.bind(3, std::int64_t{e.at});
    if (e.endAt) {
        s.bind(4, std::int64_t{*e.endAt});
    } else {
        s.bindNull(4);
    }
    s.bind(5, std::string_view(e.label));
    // An event that concerns no group stores NULL rather than an empty key.
    if (e.groupKey.empty()) {
        s.bindNull(6);
    } else {
        s.bind(6, std::string_view(e.groupKey));
    }
    s.bind(7, finiteOrNone(e.mb));
    return s.run();
}

HistoryWriteStatus HistoryDatabase::writeInTransaction(const HistorySample* sample,
                                                       const std::vector<HistoryEvent>& events) {
    // Stores an optional sample and any events as one unit: either all of it is in the file
    // afterwards or none.
    if (!writable_) {
        lastError_ = "the history is open for reading only";
        return HistoryWriteStatus::readOnly;
    }
    // Takes the write lock at the start, so a rival connection shows up before any work is done
    // rather than halfway through.
    int code = sqliteExec(db_, "BEGIN IMMEDIATE");
    if (code != SQLITE_OK) return fail(code);
    // SQLITE_DONE stands for "no failure so far" from here on, matching what writeRow and
    // writeEvent return.
    code = SQLITE_DONE;
    if (sample) {
        HistoryRow row;
        row.at = sample->at;
        // One refresh is its own average and its own extreme, so both fields get the same figure;
        // the same goes for swap, pressure and load.
        row.ramUsedMB = row.ramUsedMaxMB = sample->ramUsedMB;
        row.ramTotalMB = sample->ramTotalMB;
        row.swapUsedMB = row.swapUsedMaxMB = sample->swapUsedMB;
        row.swapTotalMB = sample->swapTotalMB;
        row.compressedMB = sample->compressedMB;
        row.pressureFreePct = row.pressureFreeMinPct = sample->pressureFreePct;
        row.load1m = row.load1mMax = sample->load1m;
        row.level = sample->level;
        for (const auto& g : sample->groups) {
            const auto id = groupId(g);
            if (!id) {
                // groupId returns no code, so the connection is asked for its latest one.
                code = sqlite3_extended_errcode(db_);
                break;
            }
            row.groups.push_back({*id, g.mb, g.mb});
        }
        if (code == SQLITE_DONE) code = writeRow(row);
    }
    for (const auto& e : events) {
        if (code != SQLITE_DONE) break;
        code = writeEvent(e);
    }
    if (code == SQLITE_DONE) code = sqliteExec(db_, "COMMIT");
    if (code == SQLITE_OK || code == SQLITE_DONE) return HistoryWriteStatus::ok;
    // Taken before the rollback, which would overwrite the connection's error text.
    const HistoryWriteStatus status = fail(code);
    sqliteExec(db_, "ROLLBACK");
    // Groups added by the rolled-back transaction are gone again.
    groups_.clear();
    return status;
}

HistoryWriteStatus HistoryDatabase::write(const HistorySample& sample,
                                          const std::vector<HistoryEvent>& events) {
    return writeInTransaction(&sample, events);
}

HistoryWriteStatus HistoryDatabase::writeEvents(const std::vector<HistoryEvent>& events) {
    // A null sample means events alone; the transaction and the error handling are the same.
    return writeInTransaction(nullptr, events);
}

int HistoryDatabase::compactRefreshes(HistorySeconds cutoff) {
    // Replaces the refreshes before the cutoff with averages: read the rows, attach their group
    // values, average, delete, write. It relies on the transaction that compact opens, so a
    // failure at any step brings the deleted rows back.
    std::vector<HistoryRow> rows;
    {
        SqliteStatement s(db_,
                          "SELECT t, ram_used, ram_total, swap_used, swap_total, compressed, "
                          "pressure_free, load, level FROM samples WHERE seconds = 0 AND t < ?1 "
                          "ORDER BY t");
        if (!s.valid()) return s.prepareStatus();
        s.bind(1, std::int64_t{cutoff});
        int code;
        while ((code = s.step()) == SQLITE_ROW) {
            HistoryRow r;
            r.at = s.integer(0);
            r.ramUsedMB = r.ramUsedMaxMB = s.real(1);
            r.ramTotalMB = s.real(2);
            r.swapUsedMB = r.swapUsedMaxMB = s.real(3);
            r.swapTotalMB = s.real(4);
            r.compressedMB = s.optionalReal(5);
            r.pressureFreePct = r.pressureFreeMinPct = s.optionalReal(6);
            r.load1m = r.load1mMax = s.optionalReal(7);
            // Clamped so that an unexpected number in the file still becomes one of the levels 0
            // to 2.
            r.level = static_cast<StallLevel>(std::clamp<std::int64_t>(s.integer(8), 0, 2));
            rows.push_back(std::move(r));
        }
        if (code != SQLITE_DONE) return code;
    }
    if (rows.empty()) return SQLITE_DONE;
    {
        SqliteStatement s(db_,
                          "SELECT t, grp, mb FROM group_mb WHERE t >= ?1 AND t < ?2 ORDER BY t");
        if (!s.valid()) return s.prepareStatus();
        s.bind(1, std::int64_t{rows.front().at});
        s.bind(2, std::int64_t{cutoff});
        // Rows and values both come in time order, so one index moving forward pairs them in a
        // single pass: with rows at 120 and 125, the values at 120 go to the first and those at
        // 125 to the second.
        std::size_t i = 0;
        int code;
        while ((code = s.step()) == SQLITE_ROW) {
            const HistorySeconds t = s.integer(0);
            while (i < rows.size() && rows[i].at < t) ++i;
            if (i == rows.size()) break;
            if (rows[i].at != t) continue;  // a minute row's values
            const double mb = s.real(2);
            rows[i].groups.push_back({s.integer(1), mb, mb});
        }
        // SQLITE_ROW is no failure here: the loop leaves with it when the rows run out before the
        // values.
        if (code != SQLITE_DONE && code != SQLITE_ROW) return code;
    }
    // The averaging gets this id along with the number of groups to keep, so the group must exist
    // beforehand; it is created if missing.
    const auto other = groupId(
        {std::string(kHistoryOtherKey), std::string(kHistoryOtherName), ConsumerKind::other, 0});
    if (!other) return sqlite3_extended_errcode(db_);
    const auto minutes = averageByMinute(rows, kKeptGroups, *other);
    // The group values go first, because their times are looked up in the sample rows that the
    // second statement removes.
    for (const char* sql : {"DELETE FROM group_mb WHERE t IN "
                            "(SELECT t FROM samples WHERE seconds = 0 AND t < ?1)",
                            "DELETE FROM samples WHERE seconds = 0 AND t < ?1"}) {
        SqliteStatement s(db_, sql);
        if (!s.valid()) return s.prepareStatus();
        s.bind(1, std::int64_t{cutoff});
        if (int code = s.step(); code != SQLITE_DONE) return code;
    }
    for (const auto& m : minutes) {
        if (int code = writeRow(m); code != SQLITE_DONE) return code;
    }
    return SQLITE_DONE;
}

HistoryWriteStatus HistoryDatabase::compact(HistorySeconds now) {
    if (!writable_) {
        lastError_ = "the history is open for reading only";
        return HistoryWriteStatus::readOnly;
    }
    // Rounded down to a whole minute so that no minute is averaged in two parts: a limit of 1000
    // becomes 960, and refreshes from 960 on wait for a later run.
    const HistorySeconds refreshCutoff = (now - kRefreshKeepSeconds) / 60 * 60;
    const HistorySeconds minuteCutoff = now - kMinuteKeepSeconds;
    int code = sqliteExec(db_, "BEGIN IMMEDIATE");
    if (code != SQLITE_OK) return fail(code);
    code = compactRefreshes(refreshCutoff);
    // All three take the same cutoff. An event without an end fails the first comparison, as NULL
    // is not less than anything, and falls under the second condition by its start.
    const char* retention[] = {
        "DELETE FROM group_mb WHERE t < ?1",
        "DELETE FROM samples WHERE t < ?1",
        // A stall still open is kept however old it is.
        "DELETE FROM events WHERE end_t < ?1 OR (end_t IS NULL AND kind <> 'stall' AND t < ?1)",
    };
    int forgottenRows = 0;
    for (const char* sql : retention) {
        if (code != SQLITE_DONE) break;
        SqliteStatement s(db_, sql);
        if (!s.valid()) {
            code = s.prepareStatus();
            break;
        }
        s.bind(1, std::int64_t{minuteCutoff});
        code = s.step();
        forgottenRows += sqlite3_changes(db_);
    }
    // Groups no row names any more; looking costs a pass over every value, so only after rows
    // were forgotten.
    if (code == SQLITE_DONE && forgottenRows > 0) {
        code = sqliteExec(db_,
                          "DELETE FROM groups WHERE id NOT IN (SELECT DISTINCT grp FROM group_mb)");
        // sqliteExec reports success as SQLITE_OK, while the steps here are chained on
        // SQLITE_DONE.
        if (code == SQLITE_OK) code = SQLITE_DONE;
    }
    // The groups table changed under the cache.
    groups_.clear();
    if (code == SQLITE_DONE) code = sqliteExec(db_, "COMMIT");
    if (code == SQLITE_OK) return HistoryWriteStatus::ok;
    const HistoryWriteStatus status = fail(code);
    sqliteExec(db_, "ROLLBACK");
    return status;
}

HistoryRange HistoryDatabase::read(HistorySeconds from, HistorySeconds to,
                                   std::optional<HistorySeconds> eventsFrom) {
    HistoryRange out;
    // One read transaction: the rows, their values and the events of one moment of the file.
    if (sqliteExec(db_, "BEGIN") != SQLITE_OK) return out;
    // Translates database ids into positions in the list of groups, given out in order of first
    // appearance: ids 7 and 3 become 0 and 1.
    std::map<std::int64_t, std::uint32_t> indexById;
    std::map<std::int64_t, HistoryGroupInfo> infoById;
    {
        SqliteStatement s(db_, "SELECT id, key, name, kind FROM groups");
        while (s.valid() && s.step() == SQLITE_ROW) {
            infoById[s.integer(0)] = {s.text(1), s.text(2), consumerKindFrom(s.text(3))};
        }
    }
    {
        SqliteStatement s(db_,
                          "SELECT t, seconds, ram_used, ram_used_max, ram_total, swap_used, "
                          "swap_used_max, swap_total, compressed, pressure_free, load, level "
                          "FROM samples WHERE t >= ?1 AND t <= ?2 ORDER BY t");
        if (s.valid()) {
            s.bind(1, std::int64_t{from});
            s.bind(2, std::int64_t{to});
            while (s.step() == SQLITE_ROW) {
                HistoryPoint p;
                p.at = s.integer(0);
                p.spanSeconds = static_cast<int>(s.integer(1));
                p.ramUsedMB = static_cast<float>(s.real(2));
                // Single refreshes may lack a stored maximum, so the value itself takes its place.
                p.ramUsedMaxMB = static_cast<float>(s.optionalReal(3).value_or(s.real(2)));
                p.ramTotalMB = static_cast<float>(s.real(4));
                p.swapUsedMB = static_cast<float>(s.real(5));
                p.swapUsedMaxMB = static_cast<float>(s.optionalReal(6).value_or(s.real(5)));
                p.swapTotalMB = static_cast<float>(s.real(7));
                p.compressedMB = static_cast<float>(s.optionalReal(8).value_or(0));
                if (auto v = s.optionalReal(9)) p.pressureFreePct = static_cast<float>(*v);
                if (auto v = s.optionalReal(10)) p.load1m = static_cast<float>(*v);
                p.level = static_cast<StallLevel>(std::clamp<std::int64_t>(s.integer(11), 0, 2));
                out.points.push_back(p);
            }
        }
    }
    {
        SqliteStatement s(db_,
                          "SELECT t, grp, mb FROM group_mb WHERE t >= ?1 AND t <= ?2 "
                          "ORDER BY t, grp");
        if (s.valid() && !out.points.empty()) {
            s.bind(1, std::int64_t{from});
            s.bind(2, std::int64_t{to});
            std::size_t i = 0;
            out.values.reserve(out.points.size() * (kKeptGroups + 1));
            while (s.step() == SQLITE_ROW) {
                const HistorySeconds t = s.integer(0);
                // Each point reached records where its values begin. If the first of three points
                // has 3 values, the second none and the third 2, the second and third both begin
                // at 3, which leaves the second empty.
                while (i < out.points.size() && out.points[i].at < t) {
                    ++i;
                    if (i < out.points.size())
                        out.points[i].firstValue = static_cast<std::uint32_t>(out.values.size());
                }
                if (i == out.points.size()) break;
                // Values whose time has no sample row are passed over.
                if (out.points[i].at != t) continue;
                const std::int64_t id = s.integer(1);
                auto index = indexById.find(id);
                if (index == indexById.end()) {
                    auto info = infoById.find(id);
                    // An id missing from the groups table still gets an entry, with its number as
                    // the key, so its megabytes are not lost.
                    HistoryGroupInfo g =
                        info != infoById.end()
                            ? info->second
                            : HistoryGroupInfo{std::to_string(id), "?", ConsumerKind::other};
                    out.groups.push_back(std::move(g));
                    index = indexById.emplace(id, static_cast<std::uint32_t>(out.groups.size() - 1))
                                .first;
                }
                out.values.push_back({index->second, static_cast<float>(s.integer(2))});
            }
            // Points after the last value begin at the end of the list, which makes their ranges
            // empty.
            while (++i < out.points.size())
                out.points[i].firstValue = static_cast<std::uint32_t>(out.values.size());
        }
    }
    {
        SqliteStatement s(db_,
                          "SELECT key, kind, t, end_t, label, grp_key, mb FROM events "
                          "WHERE t <= ?2 AND (end_t IS NULL AND (kind = 'stall' OR t >= ?1) "
                          "OR end_t >= ?1) ORDER BY t, id");
        if (s.valid()) {
            // Events may reach further back than the rows. With bounds 100 and 200, an event from
            // 50 to 120 is included, one from 50 to 90 is not, and a stall open since 20 is.
            s.bind(1, std::int64_t{eventsFrom.value_or(from)});
            s.bind(2, std::int64_t{to});
            while (s.step() == SQLITE_ROW) {
                const auto kind = parseHistoryEventKind(s.text(1));
                // A kind this version does not know, perhaps from a newer one, is left out rather
                // than guessed.
                if (!kind) continue;
                HistoryEvent e;
                e.key = s.text(0);
                e.kind = *kind;
                e.at = s.integer(2);
                e.endAt = s.optionalInteger(3);
                e.label = s.text(4);
                e.groupKey = s.text(5);
                e.mb = s.optionalReal(6);
                out.events.push_back(std::move(e));
            }
        }
    }
    // Ends the read transaction; left open, it would keep the log from being fully written back
    // and restarted.
    sqliteExec(db_, "COMMIT");
    return out;
}

std::optional<HistorySeconds> HistoryDatabase::newestAt() {
    SqliteStatement s(db_, "SELECT MAX(t) FROM samples");
    // MAX over an empty table still gives one row, holding NULL, which comes out as no time.
    if (!s.valid() || s.step() != SQLITE_ROW) return std::nullopt;
    return s.optionalInteger(0);
}

std::uintmax_t HistoryDatabase::diskBytes() const {
    std::uintmax_t total = 0;
    // Recent commits sit in the log until it is written back, so it counts too. A file that is
    // absent adds nothing.
    for (const fs::path& p : {file_, withSuffix(file_, "-wal")}) {
        std::error_code ec;
        const auto size = fs::file_size(p, ec);
        if (!ec) total += size;
    }
    return total;
}

}  // namespace tarnwick
