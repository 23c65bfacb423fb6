/*
 * Runs LedgerPersistence against real files in a temporary folder, with a fake log that records
 * its messages. The constructor loads the file and decides whether saving is allowed; after that,
 * readings and recorded actions change the ledger in memory and cause a save only when something
 * changed. A file that exists but cannot be read as a ledger turns saving off for that instance,
 * so its contents stay untouched. A failed save, by contrast, leaves saving on and the change in
 * memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include <filesystem>
#include <fstream>

#include "common/atomic_file.h"
#include "ledger/ledger_file_format.h"
#include "ledger/ledger_persistence.h"
#include "platform/fake/fake_system_log.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fixed time keeps the age limits and the intervals between readings the same on every run.
const WallTime kNow = fromSecondsSince2001(786'000'000);
const LedgerReading kReading{8000, 1000, 30, 40};

// A temporary Application Support folder and a log that remembers what it was told.
class LedgerFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The random part keeps tests that run at the same time out of each other's folders.
        root_ = fs::temp_directory_path() / ("pellmark-ledger-" + Uuid::random().toString());
        fs::create_directories(root_);
        // The "Tarn Wick" folder is deliberately not created, so a test can see whether and when
        // the ledger makes it.
        file_ = root_ / "Tarn Wick" / "ledger.json";
    }
    void TearDown() override {
        // With an error code these calls report problems instead of throwing out of the teardown.
        // Permissions come first because a folder without them could not be emptied.
        std::error_code ec;
        fs::permissions(root_, fs::perms::owner_all, ec);
        fs::remove_all(root_, ec);
    }

    // The file's inode: an atomic write replaces it, so a new number means a write happened.
    ino_t inode() const {
        // Gives 0 when there is no file, which is why callers first assert a non-zero number
        // before comparing.
        struct stat st {};
        return ::stat(file_.c_str(), &st) == 0 ? st.st_ino : 0;
    }
    void put(const std::string& text) {
        fs::create_directories(file_.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the text is on disk before the ledger opens it. Binary mode keeps the bytes exactly as
        // given.
        std::ofstream(file_, std::ios::binary) << text;
    }

    fs::path root_;
    fs::path file_;
    // Shared by all ledgers a test creates, so its lines add up from one instance to the next.
    FakeSystemLog log_;
};

TEST_F(LedgerFolder, MissingFileStartsEmptyAndTheFirstChangeCreatesTheFolder) {
    LedgerPersistence ledger(file_, log_);
    EXPECT_TRUE(ledger.canPersist());
    EXPECT_EQ(ledger.value(), StallLedger{});
    ledger.ingest("Ok", kReading, kNow);  // nothing changes: nothing written
    EXPECT_FALSE(fs::exists(file_.parent_path()));
    ledger.ingest("Warn", kReading, kNow + 5s);
    ASSERT_TRUE(fs::exists(file_));
    auto stored = decodeLedger(readWholeFile(file_).value_or(""));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored.value, ledger.value());
    EXPECT_TRUE(log_.lines().empty());

    // A second instance loads what the first wrote.
    LedgerPersistence again(file_, log_);
    EXPECT_TRUE(again.canPersist());
    EXPECT_EQ(again.value(), ledger.value());
}

TEST_F(LedgerFolder, SavesOnlyWhenTheLedgerChanged) {
    LedgerPersistence ledger(file_, log_);
    ledger.ingest("Warn", kReading, kNow);
    ino_t last = inode();
    ASSERT_NE(last, 0u);

    // Steps run in order on one ledger, and each expectation depends on the state the earlier
    // steps left behind.
    struct Step {
        const char* name;
        std::function<void()> run;
        bool writes;
    };
    // Swap going from 30 to 50 raises the stored peak, so it is saved. "Unknown" has no healthy
    // run to forget yet and writes nothing; after "Ok" has started one, the unrecognised "ok"
    // clears it and writes, which leaves markUnknown nothing to do. The action recorded at 30 s is
    // measured by the reading at 40 s, which also starts a new healthy run that the last warning
    // ends.
    const std::vector<Step> steps = {
        {"same warn reading", [&] { ledger.ingest("Warn", kReading, kNow + 5s); }, false},
        {"higher swap",
         [&] {
             ledger.ingest("Warn", {8000, 1000, 50, 40}, kNow + 10s);
         },
         true},
        {"unknown level without a healthy run",
         [&] { ledger.ingest("Unknown", kReading, kNow + 15s); }, false},
        {"first ok starts the healthy run", [&] { ledger.ingest("Ok", kReading, kNow + 20s); },
         true},
        {"lower-case level is no level: forgets the run",
         [&] { ledger.ingest("ok", kReading, kNow + 25s); }, true},
        {"markUnknown without a run", [&] { ledger.markUnknown(); }, false},
        {"recording an action",
         [&] { ledger.recordAction(kNow + 30s, "Quit Slack", "menu", {977}, 640, kReading, {}); },
         true},
        {"the action is measured", [&] { ledger.ingest("Ok", kReading, kNow + 40s); }, true},
        {"a warn reading breaks the healthy run",
         [&] { ledger.ingest("Warn", kReading, kNow + 45s); }, true},
    };
    for (const auto& step : steps) {
        step.run();
        const ino_t now = inode();
        EXPECT_EQ(now != last, step.writes) << step.name;
        last = now;
        // The file must match memory after the steps that write nothing too, which shows that a
        // skipped save did not lose a change.
        auto stored = decodeLedger(readWholeFile(file_).value_or(""));
        ASSERT_TRUE(stored) << step.name;
        EXPECT_EQ(*stored.value, ledger.value()) << step.name;
    }
    EXPECT_FALSE(ledger.value().okSince);
}

TEST_F(LedgerFolder, UnreadableFileIsPreservedByteForByte) {
    // An empty file counts as damaged, unlike a missing one, which starts a new ledger. The last
    // row passes its length explicitly because its first byte is NUL and would otherwise end the
    // string at once.
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"lower-case level",
         R"({"incidents":[{"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","start":1,"peakLevel":"warn",)"
         R"("peakSwapPct":76,"actions":[]}]})"},
        {"empty", ""},
        {"truncated", R"({"incidents":[{"id":"7C9E6679-7425-40DE)"},
        {"not JSON", std::string("\x00\x01\xff garbage", 12)},
    };
    for (const auto& [name, text] : rows) {
        put(text);
        LedgerPersistence ledger(file_, log_);
        EXPECT_FALSE(ledger.canPersist()) << name;
        EXPECT_EQ(ledger.value(), StallLedger{}) << name;
        ledger.ingest("Critical", kReading, kNow);
        ledger.recordAction(kNow + 1s, "Quit Slack", "menu", {977}, 640, kReading, {});
        // Twenty seconds after the critical reading, a single healthy one is not enough to close
        // the incident, so it is still active below.
        ledger.ingest("Ok", kReading, kNow + 20s);
        EXPECT_TRUE(ledger.value().active) << name;  // kept in memory
        EXPECT_EQ(readWholeFile(file_), text) << name;
    }
    const auto lines = log_.lines();
    // One line per file, although each ledger then goes through three changes: the problem is
    // logged on loading, not at every save that is skipped.
    ASSERT_EQ(lines.size(), rows.size());
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(lines[0].text.rfind(
                  "[tarnwick] could not read stall ledger, preserving the existing file: ", 0),
              0u)
        << lines[0].text;
    // The message must name the field that could not be read.
    EXPECT_NE(lines[0].text.find("peakLevel"), std::string::npos);
}

TEST_F(LedgerFolder, SomethingUnreadableInTheWayIsNotReplaced) {
    // A folder where the file should be, and a link to nowhere.
    fs::create_directories(file_);
    {
        LedgerPersistence ledger(file_, log_);
        EXPECT_FALSE(ledger.canPersist());
        ledger.ingest("Warn", kReading, kNow);
        EXPECT_TRUE(fs::is_directory(file_));
    }
    // This removes a directory only if it is empty, which it is because nothing was written into
    // it.
    fs::remove(file_);
    // A check that follows links would call a dangling link missing. It must not be taken for a
    // fresh start, or a save would replace the link or create its target.
    fs::create_symlink(root_ / "elsewhere.json", file_);
    {
        LedgerPersistence ledger(file_, log_);
        EXPECT_FALSE(ledger.canPersist());
        ledger.ingest("Warn", kReading, kNow);
        EXPECT_TRUE(fs::is_symlink(file_));
        EXPECT_FALSE(fs::exists(root_ / "elsewhere.json"));
    }
    EXPECT_EQ(log_.lines().size(), 2u);
}

// Opening a pipe for reading normally waits for a writer, and /dev/zero never ends, so the file
// type has to be found out before any reading. A regression here may show up as a hang rather than
// a failed check.
TEST_F(LedgerFolder, SpecialFilesAreNamedAndNeitherBlockNorReadWithoutEnd) {
    struct Row {
        const char* name;
        std::function<void()> make;
        const char* saysEnd;
    };
    const std::vector<Row> rows = {
        {"folder", [&] { fs::create_directories(file_); }, "ledger.json is a directory"},
        {"named pipe", [&] { ASSERT_EQ(::mkfifo(file_.c_str(), 0644), 0); },
         "ledger.json is a named pipe"},
        {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file_); },
         "ledger.json is a character device"},
    };
    // The pipe and the link need an existing parent folder.
    fs::create_directories(file_.parent_path());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // On the first pass there is nothing to remove, which is not an error. A link is removed
        // itself, not the device it points to.
        fs::remove(file_);
        row.make();
        // Looks at the link and not its target, so a link replaced by a plain file would be
        // noticed.
        const auto typeBefore = fs::symlink_status(file_).type();
        LedgerPersistence ledger(file_, log_);
        EXPECT_FALSE(ledger.canPersist());
        ledger.ingest("Warn", kReading, kNow);
        EXPECT_EQ(fs::symlink_status(file_).type(), typeBefore);
        ASSERT_FALSE(log_.lines().empty());
        const std::string said = log_.lines().back().text;
        EXPECT_TRUE(said.ends_with(row.saysEnd)) << said;
        // That wording would mean the special file had been parsed as if it were empty text.
        EXPECT_EQ(said.find("unexpected end"), std::string::npos) << said;
    }
}

TEST_F(LedgerFolder, AHugeLedgerIsTrimmedByItsOwnRuleWhileItIsRead) {
    // 30 000 actions and incidents from a year ago (about 7 MB) before a few of last week.
    const LedgerReading reading{8000, 1000, 30, 40};
    StallLedger big;
    // Builds a recent history that must survive: a warning opens an incident, an action joins it,
    // and two healthy readings two minutes apart close it. The critical reading further down opens
    // the incident that remains active.
    big.ingest(StallLevel::warn, reading, kNow - std::chrono::hours(24 * 7));
    big.recordAction(kNow - std::chrono::hours(24 * 7), "Quit Recent", "autopilot", {42}, 900,
                     reading, std::nullopt);
    big.ingest(StallLevel::ok, reading, kNow - std::chrono::hours(24 * 6));
    big.ingest(StallLevel::ok, reading,
               kNow - std::chrono::hours(24 * 6) + std::chrono::minutes(2));
    ASSERT_EQ(big.incidents.size(), 1u);
    big.ingest(StallLevel::critical, reading, kNow - std::chrono::hours(1));
    StallLedger old;
    const WallTime yearAgo = kNow - std::chrono::hours(24 * 365);
    for (int i = 0; i < 30000; ++i) {
        old.recordAction(yearAgo + std::chrono::seconds(i), "Quit Old " + std::to_string(i), "menu",
                         {1000 + i}, 100, reading, std::nullopt);
    }
    StallIncident oldIncident = big.incidents.front();
    oldIncident.start = secondsSince2001(yearAgo);
    oldIncident.end = oldIncident.start + 60;
    // Each copy still carries last week's action but has dates from a year ago, so it must be
    // dropped by the incident's own age. Putting the old entries in front makes the reader pass
    // all of them before it reaches the ones to keep.
    big.incidents.insert(big.incidents.begin(), 2000, oldIncident);
    big.actions.insert(big.actions.begin(), old.actions.begin(), old.actions.end());
    // Encoding skips ingest's pruning: the old actions are in the file.
    put(encodeLedger(big));
    // Below this size the file would be read whole and the trimming path would not be tested.
    ASSERT_GT(fs::file_size(file_), LedgerPersistence::kWholeReadBytes);

    // The age limit is counted back from the time passed here.
    LedgerPersistence ledger(file_, log_, kNow);
    EXPECT_TRUE(ledger.canPersist());
    ASSERT_EQ(ledger.value().actions.size(), 1u);
    EXPECT_EQ(ledger.value().actions.front().label, "Quit Recent");
    EXPECT_EQ(ledger.value().incidents.size(), 1u);
    EXPECT_EQ(ledger.value().incidents.front().actions.size(), 1u);
    EXPECT_TRUE(ledger.value().active);
    // Trimming is logged once but, unlike an unreadable file, leaves saving on.
    ASSERT_EQ(log_.lines().size(), 1u);
    EXPECT_NE(log_.lines().front().text.find("read only the last 90 days"), std::string::npos);

    // The next save writes the trimmed ledger.
    ledger.recordAction(kNow, "Quit Slack", "menu", {977}, 640, kReading, {});
    EXPECT_LT(fs::file_size(file_), 4096u);
    EXPECT_EQ(decodeLedger(readWholeFile(file_).value_or("")).value, ledger.value());
}

TEST_F(LedgerFolder, AFailedSaveKeepsTheChangeInMemory) {
    // The folder cannot be made: a plain file stands where it should be.
    std::ofstream(root_ / "Tarn Wick") << "in the way";
    LedgerPersistence ledger(file_, log_);
    std::vector<std::string> told;
    ledger.onSaveFailed = [&](const std::string& problem) { told.push_back(problem); };
    // With a plain file in the folder's place there is no ledger to preserve, so loading counts as
    // a fresh start and the problem appears only on saving.
    EXPECT_TRUE(ledger.canPersist());
    ledger.ingest("Warn", kReading, kNow);
    EXPECT_TRUE(ledger.value().active);
    const auto lines = log_.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.rfind("[tarnwick] could not save stall ledger: ", 0), 0u)
        << lines[0].text;
    // Saving stays switched on: the next change is tried again.
    ledger.recordAction(kNow + 1s, "Quit Slack", "menu", {977}, 640, kReading, {});
    EXPECT_EQ(log_.lines().size(), 2u);
    EXPECT_EQ(told.size(), 1u) << "the user is told once, the log every time";
}

// An empty path turns saving off without a log line, since there is no file that could have
// failed.
TEST_F(LedgerFolder, EmptyLocationKeepsTheLedgerInMemory) {
    LedgerPersistence ledger({}, log_);
    EXPECT_FALSE(ledger.canPersist());
    ledger.ingest("Warn", kReading, kNow);
    EXPECT_TRUE(ledger.value().active);
    EXPECT_TRUE(log_.lines().empty());
}

TEST(LedgerPersistence, DefaultLocation) {
    const auto lookup = [](std::map<std::string, std::string> env) {
        // The map is captured by value because the returned function outlives the parameter it
        // came from.
        return [env](const std::string& name) -> std::optional<std::string> {
            auto it = env.find(name);
            return it == env.end() ? std::nullopt : std::optional(it->second);
        };
    };
    // XDG_DATA_HOME wins over HOME when both are set; otherwise the data folder is .local/share
    // under HOME.
    EXPECT_EQ(LedgerPersistence::defaultFileURL(
                  lookup({{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}})),
              fs::path("/data/Tarn Wick/ledger.json"));
    EXPECT_EQ(LedgerPersistence::defaultFileURL(lookup({{"HOME", "/home/u"}})),
              fs::path("/home/u/.local/share/Tarn Wick/ledger.json"));
}

}  // namespace
}  // namespace tarnwick
