/*
 * Checks how a page-in counter that only grows becomes a ten-minute figure, from the arithmetic up
 * to the built program. recent_pageins compares two readings of count and time, and note_pageins
 * applies it to a snapshot with a memory that holds the earlier reading, in the process or in a
 * file. parse_pageins_reading turns the file's text back into a reading. The last test runs the
 * engine twice over one runtime folder, so the second run starts from a reading on disk.
 */
#include "collect/pageins_rate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "classify/engine_env.h"
#include "platform/platform.h"
#include "testing/program_run.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace {

// Reading times are in milliseconds.
constexpr std::uint64_t kMinute = 60'000;

TEST(PageinsRate, RecentPageinsScaledToTenMinutes) {
    struct Row {
        const char* what;
        std::optional<PageinsReading> earlier;
        PageinsReading now;
        std::optional<std::uint64_t> recent;
    };
    // The growth is scaled by 600 000 ms over the elapsed time: 60 000 page-ins in one minute give
    // 600 000, and 100 in one second give 60 000. The gap must be from 1 000 to 600 000 ms, both
    // included, so 999 and 600 001 give no value. A count or clock that went back gives none
    // either, as the difference would mean nothing. The last row would overflow when multiplied by
    // 600 and has to stop at UINT64_MAX instead of wrapping.
    const Row rows[] = {
        {"no earlier reading", std::nullopt, {1'000'000, 10 * kMinute}, std::nullopt},
        {"one minute, idle", PageinsReading{900'000'000, kMinute}, {900'000'000, 2 * kMinute}, 0},
        {"one minute, 60 000 page-ins",
         PageinsReading{100, kMinute},
         {60'100, 2 * kMinute},
         600'000},
        {"ten minutes exactly", PageinsReading{0, 0}, {500'000, 10 * kMinute}, 500'000},
        {"older than ten minutes", PageinsReading{0, 0}, {500'000, 10 * kMinute + 1}, std::nullopt},
        {"one second", PageinsReading{0, 5'000}, {100, 6'000}, 60'000},
        {"under a second", PageinsReading{0, 5'000}, {100, 5'999}, std::nullopt},
        {"clock went back (restart)", PageinsReading{10, 9 * kMinute}, {20, kMinute}, std::nullopt},
        {"counter went back (restart)",
         PageinsReading{5'000, kMinute},
         {10, 2 * kMinute},
         std::nullopt},
        {"saturates", PageinsReading{0, 0}, {UINT64_MAX, 1'000}, UINT64_MAX},
    };
    for (const auto& r : rows) EXPECT_EQ(recent_pageins(r.earlier, r.now), r.recent) << r.what;
}

TEST(PageinsRate, ReadingsParseStrictly) {
    struct Row {
        const char* text;
        std::optional<PageinsReading> reading;
    };
    // Two unsigned numbers with exactly one space between them and at most one newline at the end.
    // The largest 64-bit value is accepted, and one more is refused, not wrapped.
    const Row rows[] = {
        {"123 456\n", PageinsReading{123, 456}},
        {"123 456", PageinsReading{123, 456}},
        {"18446744073709551615 0", PageinsReading{UINT64_MAX, 0}},
        {"18446744073709551616 0", std::nullopt},
        {"123", std::nullopt},
        {"-1 5", std::nullopt},
        {"1  5", std::nullopt},
        {"1 5 6", std::nullopt},
        {"", std::nullopt},
        {"1 5\n\n", std::nullopt},
    };
    for (const auto& r : rows) EXPECT_EQ(parse_pageins_reading(r.text), r.reading) << r.text;
}

// A daemon's checks at its interval: the first check has no rate, later ones compare with a
// reading at most a minute (plus one interval) old, and an idle counter stays near zero however
// large it is.
TEST(PageinsRate, ChecksKeepAReadingAMinuteAtATime) {
    // One memory is carried through all the steps, so each row depends on the reading the rows
    // before it left behind.
    PageinsInProcess memory;
    struct Step {
        std::uint64_t at_ms;
        std::uint64_t counter;
        std::optional<std::uint64_t> recent;
        PageinsReading kept;
    };
    const std::uint64_t big = 7'000'000'000;
    // The kept reading is replaced only once it is a minute old. At 90 s the count has grown by 30
    // 000 since the reading of 60 s, and 30 000 in 30 s scales to 600 000. At 30 minutes the kept
    // reading is too old to give a rate, yet it is still renewed so that the next check has
    // something to compare with.
    const Step steps[] = {
        {0, big, std::nullopt, {big, 0}},
        {30'000, big + 50, 1'000, {big, 0}},              // 50 in 30 s
        {60'000, big + 100, 1'000, {big + 100, 60'000}},  // a minute old: renewed
        {90'000, big + 100 + 30'000, 600'000, {big + 100, 60'000}},
        {30 * kMinute, big + 100 + 30'000, std::nullopt, {big + 100 + 30'000, 30 * kMinute}},
    };
    for (const auto& step : steps) {
        Snapshot s;
        s.pageins = step.counter;
        note_pageins(s, memory, step.at_ms);
        EXPECT_EQ(s.recent_pageins, step.recent) << step.at_ms;
        EXPECT_EQ(memory.recall(), step.kept) << step.at_ms;
    }
    // This snapshot has no counter. The kept reading is a minute old by now and would be due for
    // renewal, so its unchanged time shows that an unknown count does not overwrite it.
    Snapshot unknown;
    note_pageins(unknown, memory, 31 * kMinute);
    EXPECT_FALSE(unknown.recent_pageins.has_value());
    EXPECT_EQ(memory.recall()->at_ms, 30 * kMinute) << "no counter, nothing kept";
}

TEST(PageinsRate, TheFileKeepsTheReadingPrivately) {
    const testing::TempFolder dir;
    const std::string folder = (dir.path() / "tarnwick").string();
    PageinsFile file(folder);
    // The folder does not exist yet, which counts as no reading. The first keep creates it along
    // with the file.
    EXPECT_EQ(file.recall(), std::nullopt);
    file.keep({42, 1'234});
    EXPECT_EQ(file.recall(), (PageinsReading{42, 1'234}));
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: the owner alone may enter the
    // folder or read the file.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((folder + "/pageins").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1)
        << "no temporary file left behind";

    // Text that does not parse counts as no reading, and the next keep replaces it, so a damaged
    // file does not block later runs.
    dir.write("tarnwick/pageins", "garbage");
    EXPECT_EQ(file.recall(), std::nullopt);
    file.keep({43, 2'000});
    EXPECT_EQ(file.recall(), (PageinsReading{43, 2'000}));

    // A link in place of the folder is never written through.
    const testing::TempFolder elsewhere;
    std::filesystem::create_directory_symlink(elsewhere.path(), dir.path() / "linked");
    PageinsFile linked((dir.path() / "linked").string());
    linked.keep({1, 1});
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "pageins"));

    // What another user could have put in a shared runtime folder is not a reading of ours: a
    // FIFO (which must not hold the run), a file others may write, a folder others may write.
    std::filesystem::remove(folder + "/pageins");
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so it
    // matters that recall returns at all.
    ASSERT_EQ(::mkfifo((folder + "/pageins").c_str(), 0600), 0);
    EXPECT_EQ(file.recall(), std::nullopt);
    std::filesystem::remove(folder + "/pageins");
    // The text itself is a valid reading. Only the write bits for group and others make recall
    // refuse it, as the same content is accepted once the mode is 0600.
    dir.write("tarnwick/pageins", "7 9000\n", std::filesystem::perms(0622));
    EXPECT_EQ(file.recall(), std::nullopt);
    ::chmod((folder + "/pageins").c_str(), 0600);
    EXPECT_EQ(file.recall(), (PageinsReading{7, 9'000}));
    ::chmod(folder.c_str(), 0777);
    // The file is still 0600 here, so the refusal comes from the folder's mode alone.
    EXPECT_EQ(file.recall(), std::nullopt);
    ::chmod(folder.c_str(), 0700);

    PageinsFile nowhere("");
    nowhere.keep({1, 1});
    EXPECT_EQ(nowhere.recall(), std::nullopt);
}

TEST(PageinsRate, StateFolderUnderTheRuntimeFolder) {
    struct Row {
        const char* runtime;
        const char* folder;
    };
    // A trailing slash is not doubled, and the root folder works as a base too.
    const Row rows[] = {
        {"/run/user/1000", "/run/user/1000/tarnwick"},
        {"/run/user/1000/", "/run/user/1000/tarnwick"},
        {"/", "/tarnwick"},
        {"relative/dir", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(engine_state_folder(r.runtime), r.folder) << (r.runtime ? r.runtime : "unset");
}

// The file is a list of name and number pairs, so reading two at a time stays in step. Without the
// file or the line the result is 0.
std::uint64_t pgmajfault_now() {
    std::ifstream in("/proc/vmstat");
    std::string key;
    std::uint64_t value = 0;
    while (in >> key >> value)
        if (key == "pgmajfault") return value;
    return 0;
}

// The real engine keeps its reading in the runtime folder between one-shot runs; with an idle
// reading of this machine's own counter a minute ago it gives no page-in reason, whatever the
// counter since boot.
TEST(PageinsRate, TheEngineKeepsItsReadingBetweenRuns) {
    const testing::TempFolder runtime;
    const std::map<std::string, std::string> env = {
        {"XDG_RUNTIME_DIR", runtime.path().string()},
        {"TARNWICK_CLAUDE_SESSIONS_DIR", runtime.path().string()}};
    // The counter does not fall while the machine is up, so samples taken just before and just
    // after the run must enclose the count the engine read.
    const std::uint64_t before = pgmajfault_now();
    const auto first = testing::runProgram(TARNWICK_BINARY, {"--json"}, env);
    const std::uint64_t after = pgmajfault_now();
    ASSERT_EQ(first.status, 0) << first.err;
    const auto kept = runtime.path() / "tarnwick" / "pageins";
    ASSERT_TRUE(std::filesystem::exists(kept));
    std::ifstream in(kept);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto reading = parse_pageins_reading(text);
    ASSERT_TRUE(reading.has_value()) << text;
    EXPECT_GE(reading->count, before);  // the counter since boot, read during the run
    EXPECT_LE(reading->count, after);
    EXPECT_LE(reading->at_ms, boot_clock_ms());

    // Replaces the kept reading with the present count dated a minute back. The second run then
    // sees only the faults that happen from here on, scaled by about ten.
    runtime.write("tarnwick/pageins", std::to_string(pgmajfault_now()) + " " +
                                          std::to_string(boot_clock_ms() - kMinute) + "\n");
    const auto second = testing::runProgram(TARNWICK_BINARY, {"--json"}, env);
    ASSERT_EQ(second.status, 0) << second.err;
    const auto again = nlohmann::json::parse(second.out);
    // Other reasons may appear, depending on the state of the machine, so only the page-in wording
    // is ruled out.
    for (const auto& reason : again["advice"]["reasons"])
        EXPECT_EQ(reason.get<std::string>().find("page-in"), std::string::npos) << reason;
}

}  // namespace
}  // namespace tarnwick
