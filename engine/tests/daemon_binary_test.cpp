#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fake_tool_dir.h"
#include "proc_figures.h"
#include "testing/eventually.h"
#include "testing/memory_cgroup.h"
#include "testing/program_run.h"

namespace tarnwick {
namespace {

using namespace testing;
using std::chrono::milliseconds;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every call of the fake notify-send: its arguments one a line, then "END".
std::vector<std::vector<std::string>> calls_in(const std::filesystem::path& record) {
    std::vector<std::vector<std::string>> calls(1);
    for (const auto& line : lines_of(read_file(record))) {
        if (line == "END") {
            calls.emplace_back();
        } else {
            calls.back().push_back(line);
        }
    }
    calls.pop_back();
    return calls;
}

std::string proc_status_field(pid_t pid, const std::string& key) {
    for (const auto& line : lines_of(read_file("/proc/" + std::to_string(pid) + "/status"))) {
        if (line.rfind(key + ":", 0) == 0) {
            std::istringstream value(line.substr(key.size() + 1));
            std::string v;
            value >> v;
            return v;
        }
    }
    return {};
}

// The daemon's check lines (each check writes one; the pressure lines are not checks).
std::size_t checks_in(const std::string& text) {
    std::size_t checks = 0;
    for (const auto& line : lines_of(text)) {
        if (line.rfind("[tarnwick] memory pressure", 0) != 0) ++checks;
    }
    return checks;
}

struct DaemonLine {
    std::string level;
    std::string headline;
};

// The daemon's lines as level and headline; a line of another shape fails the test.
std::vector<DaemonLine> daemon_lines(const std::string& text) {
    std::vector<DaemonLine> out;
    for (const auto& line : lines_of(text)) {
        if (line.rfind("[tarnwick] memory pressure", 0) == 0) continue;
        const auto colon = line.find(": ");
        EXPECT_EQ(line.rfind("[tarnwick] ", 0), 0u) << line;
        EXPECT_NE(colon, std::string::npos) << line;
        if (colon == std::string::npos) continue;
        out.push_back({line.substr(11, colon - 11), line.substr(colon + 2)});
    }
    return out;
}

int level_rank(const std::string& level) {
    return level == "Critical" ? 2 : level == "Warn" ? 1 : 0;
}

TEST(DaemonBinary, NotifiesThroughNotifySendWhenTheLevelCallsForIt) {
    if (!can_fake_proc_files()) GTEST_SKIP() << "no private mount namespace here";
    // The load average cannot be faked (the C library asks the kernel directly), so on a busy
    // machine any row may judge higher than its memory figures alone; the expectations follow
    // the levels the daemon wrote. Memory this tight is Critical whatever the load.
    const ProcFigures nearly_gone{8u << 20, 400u << 10, 0.5};
    const ProcFigures tight{8u << 20, 1600u << 10, 0.5};
    const ProcFigures healthy{};
    struct Row {
        const char* name;
        ProcFigures figures;
        bool critical_only;
        const char* must_be;  // the level every check must reach, or nullptr
    };
    const std::vector<Row> rows = {
        {"memory nearly gone", nearly_gone, false, "Critical"},
        {"memory nearly gone, critical only", nearly_gone, true, "Critical"},
        {"memory tight, critical only", tight, true, nullptr},
        {"memory tight", tight, false, nullptr},
        {"healthy memory", healthy, false, nullptr},
    };
    const std::string titles[] = {"", "\xE2\x9A\xA0\xEF\xB8\x8F Memory Warning",
                                  "\xF0\x9F\x9A\xA8 Memory Critical"};
    const std::string urgencies[] = {"", "--urgency=normal", "--urgency=critical"};
    constexpr std::size_t kChecks = 20;
    for (const Row& r : rows) {
        FakeToolDir tools;
        const auto record = tools.file("record");
        tools.add_script("notify-send", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> " +
                                            record.string() + "; done\necho END >> " +
                                            record.string() + "\n");
        const auto err = tools.file("stderr");
        std::vector<std::string> command = {TARNWICK_BINARY, "--daemon", "--interval", "0"};
        if (r.critical_only) command.push_back("--critical-only");
        std::vector<DaemonLine> lines;
        {
            ChildProcess daemon(with_proc_figures(tools.path(), r.figures, command), "/dev/null",
                                err);
            ASSERT_TRUE(eventually([&] { return checks_in(read_file(err)) >= kChecks; },
                                   std::chrono::seconds(60)))
                << r.name << ": " << read_file(err);
            // Every notifier has been waited for: no thread is left for it, and no zombie.
            EXPECT_TRUE(eventually([&] {
                return proc_status_field(daemon.pid(), "Threads") == "1";
            })) << r.name;
        }
        lines = daemon_lines(read_file(err));
        ASSERT_GE(lines.size(), kChecks) << r.name;

        // Within these few seconds the renotify interval never passes: a check notifies when it
        // reaches the threshold from below or rises further.
        const int threshold = r.critical_only ? 2 : 1;
        std::vector<const DaemonLine*> notifying;
        int last = 0;
        for (const DaemonLine& line : lines) {
            const int rank = level_rank(line.level);
            if (r.must_be) {
                EXPECT_EQ(line.level, r.must_be) << r.name;
            }
            if (rank >= threshold && (rank > last || last < threshold)) notifying.push_back(&line);
            last = rank;
        }
        // A notifier started just before the daemon was killed may lack its line.
        ASSERT_TRUE(eventually([&] { return calls_in(record).size() >= notifying.size(); }))
            << r.name;
        const auto calls = calls_in(record);
        EXPECT_LE(calls.size(), notifying.size() + 1) << r.name;
        for (std::size_t i = 0; i < notifying.size(); ++i) {
            const int rank = level_rank(notifying[i]->level);
            const std::string& headline = notifying[i]->headline;
            ASSERT_EQ(calls[i].size(), 4u) << r.name;
            EXPECT_EQ(std::vector<std::string>(calls[i].begin(), calls[i].begin() + 3),
                      (std::vector<std::string>{urgencies[rank], "--", titles[rank]}))
                << r.name;
            const std::string& body = calls[i][3];
            EXPECT_TRUE(body == headline || body.rfind(headline + " \xC2\xB7 ", 0) == 0)
                << r.name << ": " << body;
        }
    }
}

TEST(DaemonBinary, KeepsCheckingWithoutANotifier) {
    testing::TempFolder empty;
    const auto err = empty.path() / "stderr";
    // Neither notify-send nor anything else on PATH: whatever the level, the daemon carries on.
    ScopedEnv path("PATH", empty.path().string());
    ChildProcess daemon({TARNWICK_BINARY, "--daemon", "--interval", "0", "--renotify-mins", "0"},
                        "/dev/null", err);
    ASSERT_TRUE(
        eventually([&] { return checks_in(read_file(err)) >= 5; }, std::chrono::seconds(60)))
        << read_file(err);
    EXPECT_FALSE(daemon.wait(milliseconds(0)).has_value()) << "the daemon ended";
}

// An hour between checks, yet a stall brings the next one at once. The stall total is polled
// from a file here, as on kernels that refuse triggers; the file only ever grows.
TEST(DaemonBinary, AStallBringsTheNextCheckAtOnce) {
    testing::TempFolder folder;
    const auto pressure = [&](std::uint64_t total) {
        folder.write("pressure",
                     "some avg10=0.00 avg60=0.00 avg300=0.00 total=" + std::to_string(total) +
                         "\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n");
    };
    pressure(0);
    const auto err = folder.path() / "stderr";
    ScopedEnv file("TARNWICK_PRESSURE_FILE", (folder.path() / "pressure").string());
    ScopedEnv path("PATH", folder.path().string());
    ChildProcess daemon({TARNWICK_BINARY, "--daemon", "--interval", "3600"}, "/dev/null", err);
    ASSERT_TRUE(
        eventually([&] { return checks_in(read_file(err)) == 1; }, std::chrono::seconds(30)))
        << read_file(err);

    pressure(std::uint64_t{1} << 40);  // a stall no interval can dilute
    ASSERT_TRUE(
        eventually([&] { return checks_in(read_file(err)) == 2; }, std::chrono::seconds(30)))
        << read_file(err);
    EXPECT_NE(read_file(err).find("[tarnwick] memory pressure rose: checking now\n"),
              std::string::npos)
        << read_file(err);
    EXPECT_NE(read_file(err).find("[tarnwick] memory pressure: read every 2 s"), std::string::npos)
        << "a file that is not the kernel's takes no trigger: " << read_file(err);
}

// The same with the kernel's own trigger and real pressure: readers thrashing a small memory
// cgroup.
TEST(DaemonBinary, RealPressureBringsTheNextCheckAtOnce) {
    if (!std::filesystem::exists("/proc/pressure/memory")) {
        GTEST_SKIP() << "this kernel has no pressure-stall information (/proc/pressure/memory)";
    }
    testing::TempFolder folder;
    const auto err = folder.path() / "stderr";
    ScopedEnv file("TARNWICK_PRESSURE_FILE", std::nullopt);
    ScopedEnv path("PATH", folder.path().string());
    ChildProcess daemon({TARNWICK_BINARY, "--daemon", "--interval", "3600"}, "/dev/null", err);
    ASSERT_TRUE(
        eventually([&] { return checks_in(read_file(err)) == 1; }, std::chrono::seconds(30)))
        << read_file(err);
    if (read_file(err).find("the kernel wakes the watchdog") == std::string::npos) {
        GTEST_SKIP() << "the kernel accepts no pressure trigger here: " << read_file(err);
    }
    testing::MemoryPressure pressure;
    if (!pressure.start()) GTEST_SKIP() << "no real memory pressure here: " << pressure.whyNot();
    EXPECT_TRUE(
        eventually([&] { return checks_in(read_file(err)) >= 2; }, std::chrono::seconds(60)))
        << read_file(err);
}

}  // namespace
}  // namespace tarnwick
