#include "common/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "testing/temp_folder.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(RegularFileReader, ReadsOnlyRegularFilesUpToTheCap) {
    TempFolder folder;
    folder.write("small.json", "0123456789");
    fs::create_directories(folder.path() / "folder.json");
    ASSERT_EQ(::mkfifo((folder / "pipe.json").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", folder.path() / "zero.json");
    fs::create_symlink("small.json", folder.path() / "link.json");

    struct Row {
        const char* name;
        std::size_t cap;
        FileReadProblem problem;
        const char* errorEnd;  // how the error text ends
    };
    const Row rows[] = {
        {"small.json", 10, FileReadProblem::none, ""},
        {"link.json", 10, FileReadProblem::none, ""},
        {"small.json", 9, FileReadProblem::tooLarge, " is larger than 9 bytes"},
        {"missing.json", 10, FileReadProblem::missing, " does not exist"},
        {"small.json/inside", 10, FileReadProblem::missing, " does not exist"},
        {"folder.json", 10, FileReadProblem::notRegular, " is a directory"},
        // Neither may block or read without end.
        {"pipe.json", 10, FileReadProblem::notRegular, " is a named pipe"},
        {"zero.json", 1u << 20, FileReadProblem::notRegular, " is a character device"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FileRead read = readRegularFile(folder / row.name, row.cap);
        EXPECT_EQ(read.problem, row.problem);
        EXPECT_EQ(read.bytes.has_value(), row.problem == FileReadProblem::none);
        if (read.bytes) {
            EXPECT_EQ(*read.bytes, "0123456789");
        }
        EXPECT_TRUE(read.error.ends_with(row.errorEnd)) << read.error;
        const bool named = read.error.find(row.name) != std::string::npos;
        EXPECT_EQ(named, row.problem != FileReadProblem::none) << read.error;
    }
    EXPECT_EQ(readRegularFile(folder / "small.json", 1u << 20).error, "");
    EXPECT_EQ(readRegularFile(folder / "big", 3u << 20).problem, FileReadProblem::missing);
    folder.write("big", std::string((1u << 20) + 1, 'x'));
    EXPECT_TRUE(readRegularFile(folder / "big", 1u << 20).error.ends_with(" is larger than 1 MiB"));
    EXPECT_EQ(readWholeFile(folder / "big", 2u << 20)->size(), (1u << 20) + 1);
}

TEST(AtomicWriter, KeepsPermissionsAndWritesThroughLinks) {
    TempFolder folder;
    const fs::path file =
        folder.write("data/ledger.json", "old", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(writeFileAtomically(file, "new"), std::nullopt);
    EXPECT_EQ(readWholeFile(file), "new");
    EXPECT_EQ(modeOf(file), 0600u);

    // A new file is the user's alone.
    ASSERT_EQ(writeFileAtomically(folder.path() / "data" / "fresh.json", "x"), std::nullopt);
    EXPECT_EQ(modeOf(folder.path() / "data" / "fresh.json"), 0600u);

    // Relative and absolute links, a chain of them, and a link to a file not there yet: the
    // links stay links, the files they end at get the bytes.
    const fs::path target =
        folder.write("elsewhere/real.json", "old", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("../elsewhere/real.json", folder.path() / "data" / "relative.json");
    fs::create_symlink(folder.path() / "data" / "relative.json", folder.path() / "chain.json");
    fs::create_symlink("later.json", folder.path() / "dangling.json");
    struct Row {
        fs::path link;
        fs::path target;
    };
    const Row rows[] = {
        {folder.path() / "data" / "relative.json", target},
        {folder.path() / "chain.json", target},
        {folder.path() / "dangling.json", folder.path() / "later.json"},
    };
    int round = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.link.string());
        const std::string text = "round " + std::to_string(++round);
        ASSERT_EQ(writeFileAtomically(row.link, text), std::nullopt);
        EXPECT_TRUE(fs::is_symlink(row.link));
        EXPECT_EQ(readWholeFile(row.target), text);
    }
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() / "elsewhere"), {}), 1);

    // A loop of links is refused, not followed for ever.
    fs::create_symlink("loop-b", folder.path() / "loop-a");
    fs::create_symlink("loop-a", folder.path() / "loop-b");
    EXPECT_NE(writeFileAtomically(folder.path() / "loop-a", "x"), std::nullopt);
}

TEST(AtomicWriter, RemovesTemporariesACrashLeftAndRefusesADirectory) {
    TempFolder folder;
    const fs::path file = folder.write("ledger.json", "old");
    const fs::path stale = folder.write(".ledger.json.Ab12Cd", "half a fi");
    const fs::path recent = folder.write(".ledger.json.Zz99Yy", "a save still running");
    const fs::path other = folder.write(".other.json.Ab12Cd", "not ours");
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(stale, hourAgo);
    fs::last_write_time(other, hourAgo);

    ASSERT_EQ(writeFileAtomically(file, "new"), std::nullopt);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(readWholeFile(file), "new");

    fs::create_directories(folder.path() / "taken.json");
    const auto error = writeFileAtomically(folder.path() / "taken.json", "x");
    ASSERT_NE(error, std::nullopt);
    EXPECT_TRUE(error->ends_with("taken.json is a directory")) << *error;
    EXPECT_TRUE(fs::is_empty(folder.path() / "taken.json"));

    // A folder on the way that is a plain file.
    EXPECT_NE(writeFileAtomically(folder.path() / "ledger.json" / "x.json", "x"), std::nullopt);

    // A named pipe, directly or through a link (as a link to /dev/null would be), stays what it
    // is: the write is refused, never replaces the node with a regular file.
    const fs::path pipe = folder.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(pipe, folder.path() / "linked.json");
    for (const fs::path& path : {pipe, folder.path() / "linked.json"}) {
        const auto refused = writeFileAtomically(path, "x");
        ASSERT_NE(refused, std::nullopt) << path;
        EXPECT_TRUE(refused->ends_with("pipe is a named pipe")) << *refused;
        EXPECT_TRUE(fs::is_fifo(pipe)) << path;
    }
}

// Appends `line` in a child process that may write at most `limitBytes` bytes to any file, so the
// kernel takes only part of a line that would cross the limit.
std::optional<std::string> appendUnderSizeLimit(const fs::path& file, const std::string& line,
                                                rlim_t limitBytes) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{limitBytes, limitBytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const auto error = appendWholeLine(file, line);
        const std::string text = error.value_or("");
        (void)!::write(pipeFds[1], text.data(), text.size());
        ::_exit(error ? 1 : 0);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    return text;
}

TEST(LineAppender, WritesWholeLinesOrNone) {
    TempFolder folder;
    const fs::path file = folder.path() / "action-trace.jsonl";
    ASSERT_EQ(appendWholeLine(file, "{\"a\":1}\n"), std::nullopt);
    EXPECT_EQ(modeOf(file), 0600u);

    // The disk takes only 5 bytes of the next line: nothing of it stays.
    const auto error = appendUnderSizeLimit(file, "{\"b\":2,\"long\":\"xxxxxxxxxx\"}\n", 13);
    ASSERT_NE(error, std::nullopt);
    EXPECT_NE(error->find("only part of the line"), std::string::npos) << *error;
    EXPECT_EQ(readWholeFile(file), "{\"a\":1}\n");

    // A line a crash left unfinished is closed before the next one, never glued to it.
    { std::ofstream(file, std::ios::app) << "{\"half\":"; }
    ASSERT_EQ(appendWholeLine(file, "{\"c\":3}\n"), std::nullopt);
    EXPECT_EQ(readWholeFile(file), "{\"a\":1}\n{\"half\":\n{\"c\":3}\n");

    // A named pipe in the file's place fails at once instead of waiting for a reader.
    ASSERT_EQ(::mkfifo((folder / "pipe.jsonl").c_str(), 0644), 0);
    const auto pipeError = appendWholeLine(folder.path() / "pipe.jsonl", "x\n");
    ASSERT_NE(pipeError, std::nullopt);
    EXPECT_NE(appendWholeLine(folder.path() / "missing" / "x.jsonl", "x\n"), std::nullopt);
}

// Anyone who can open the file can hold its lock for ever: an append waits a bounded time, then
// fails and says why, and the file is left as it was.
TEST(LineAppender, ALockHeldForEverCostsABoundedWait) {
    TempFolder folder;
    const fs::path file = folder.path() / "action-trace.jsonl";
    ASSERT_EQ(appendWholeLine(file, "first\n"), std::nullopt);
    const int holder = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_EQ(appendWholeLine(file, "second\n"),
              "cannot lock " + file.string() + ": another process holds it");
    ::close(holder);
    EXPECT_EQ(readWholeFile(file), "first\n");
    EXPECT_EQ(appendWholeLine(file, "second\n"), std::nullopt);
}

TEST(LineAppender, ConcurrentWritersNeverInterleave) {
    TempFolder folder;
    const fs::path file = folder.path() / "trace.jsonl";
    constexpr int kThreads = 4;
    constexpr int kLines = 100;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            std::string line(20000, static_cast<char>('a' + t));
            line.push_back('\n');
            for (int i = 0; i < kLines; ++i) appendWholeLine(file, line);
        });
    }
    for (auto& w : writers) w.join();
    std::ifstream in(file);
    int count = 0;
    for (std::string line; std::getline(in, line); ++count) {
        ASSERT_EQ(line.size(), 20000u);
        ASSERT_EQ(line.find_first_not_of(line.front()), std::string::npos);
    }
    EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
}  // namespace tarnwick
