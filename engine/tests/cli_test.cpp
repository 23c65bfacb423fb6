#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include <nlohmann/json.hpp>

#include "output/about_line.h"
#include "pellmark/oom_log.h"
#include "pellmark/proc_files.h"
#include "testing/program_run.h"

namespace tarnwick {
namespace {

using ::testing::HasSubstr;

// "tarnwick <Level> (gate <status>): <headline>\n" -> (level, status); status -1 when the line
// has another shape.
std::pair<std::string, int> gate_line_parts(const std::string& line) {
    const std::string head = "tarnwick ";
    if (!line.starts_with(head) || !line.ends_with("\n") || line.find('\n') != line.size() - 1)
        return {"", -1};
    const auto paren = line.find(" (gate ");
    if (paren == std::string::npos || line.size() < paren + 11) return {"", -1};
    const std::string level = line.substr(head.size(), paren - head.size());
    const char status = line[paren + 7];
    if (line.compare(paren + 8, 3, "): ") != 0 || status < '0' || status > '2' ||
        line.size() <= paren + 12) {
        return {"", -1};
    }
    if (level != "Ok" && level != "Warn" && level != "Critical") return {"", -1};
    return {level, status - '0'};
}

bool starts_with_report_line(const std::string& out) {
    for (const char* tag : {"[OK] ", "[WARN] ", "[CRITICAL] "}) {
        if (out.starts_with(tag))
            return out.find('\n') != std::string::npos && out.find('\n') > std::strlen(tag);
    }
    return false;
}

testing::ProgramRun tarnwick(const std::vector<std::string>& args, bool closed_stdout = false) {
    return testing::runProgram(TARNWICK_BINARY, args, {}, closed_stdout);
}

TEST(Cli, HelpListsEveryOptionInOrder) {
    const auto run = tarnwick({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> in_order = {
        engine_about_line(),
        "Usage: tarnwick [OPTIONS]",
        "-h,--help",
        "Print help",
        "-V,--version",
        "Print version",
        "--daemon",
        "Run continuously as a daemon (fires a notification when pressure hits Warn/Critical)",
        "--interval INTERVAL=30",
        "Seconds between checks in daemon mode",
        "--json",
        "Emit JSON instead of human-readable text",
        "--critical-only",
        "In daemon mode, only notify at Critical (not Warn)",
        "--renotify-mins RENOTIFY_MINS=15",
        "In daemon mode, repeat a notification at an unchanged level only after this many minutes",
        "--gate",
        "Admission check for scripts: print the headline to stderr, exit 0 Ok, 1 Warn, 2 Critical",
        "--tabs",
        "Read open tab titles from running browsers over AppleScript (each browser asks for "
        "Automation consent "
        "once)",
        "--system-only",
        "One-shot run: only the system's figures (memory, swap, pressure, load), no processes or "
        "consumers; with --json a smaller document marked \"inventory\": false",
    };
    std::size_t at = 0;
    for (const auto& piece : in_order) {
        const auto found = run.out.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << "\n" << run.out;
        at = found + piece.size();
    }
    EXPECT_EQ(tarnwick({"-h"}).out, run.out);
}

TEST(Cli, Version) {
    for (const char* flag : {"--version", "-V"}) {
        const auto run = tarnwick({flag});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "tarnwick 0.3.4\n");
        EXPECT_EQ(run.err, "");
    }
}

TEST(Cli, UsageErrorsExitTwo) {
    const std::vector<std::vector<std::string>> rows = {
        {"-d"},
        {"--interval", "abc"},
        {"--interval"},
        {"--interval", "-1"},
        {"--renotify-mins", "0x10"},
        {"--renotify-mins", "18446744073709551616"},
        {"--verbose"},
        {"extra"},
        {"--json=yes"},
    };
    for (const auto& args : rows) {
        const auto run = tarnwick(args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.out, "") << args[0];
        EXPECT_NE(run.err, "") << args[0];
    }
    EXPECT_THAT(tarnwick({"-d"}).err, HasSubstr("-d"));
}

TEST(Cli, GateWritesOneLineAndItsStatus) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--gate"}, {"--gate", "--json"}, {"--daemon", "--gate", "--interval", "0"}}) {
        const auto run = tarnwick(args);
        EXPECT_EQ(run.out, "");
        const auto [level, status] = gate_line_parts(run.err);
        ASSERT_NE(status, -1) << run.err;
        EXPECT_EQ(run.status, status);
        if (level == "Ok") {
            EXPECT_EQ(run.status, 0);
        }
    }
}

TEST(Cli, JsonPrintsOneSortedDocument) {
    const auto run =
        tarnwick({"--json", "--interval", "5", "--critical-only", "--renotify-mins", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(run.out.ends_with("}\n"));
    EXPECT_FALSE(run.out.ends_with("\n\n"));
    const auto doc = nlohmann::json::parse(run.out);
    // Indentation, member order and number forms are exactly those of a sorted two-space dump.
    EXPECT_EQ(doc.dump(2) + "\n", run.out);
    std::vector<std::string> keys;
    for (const auto& [k, v] : doc.items()) keys.push_back(k);
    std::vector<std::string> expected = {"advice",         "compressed_mb", "consumers",
                                         "load_1m",        "ncpu",          "pressure_free_pct",
                                         "pressure_level", "ram_total_mb",  "ram_used_mb",
                                         "swap_pct",       "swap_total_mb", "swap_used_mb",
                                         "thresholds"};
    // The out-of-memory counter only where this kernel keeps one.
    procfs::FileBuffer vmstat;
    if (vmstat.read("/proc/vmstat") && procfs::parseVmstatOomKill(vmstat.text())) {
        expected.insert(expected.begin() + 5, "oom_kills");
        EXPECT_TRUE(doc["oom_kills"].is_number_unsigned());
    }
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(doc["swap_pct"].is_number_float());
    EXPECT_TRUE(doc["load_1m"].is_number_float());
    EXPECT_GE(doc["ncpu"].get<int>(), 1);
    EXPECT_THAT(run.out, HasSubstr("  \"thresholds\": {\n    \"compressor_warn_mb\": 4096,\n"));
    EXPECT_THAT(std::string(doc["advice"]["level"]), ::testing::AnyOf("Ok", "Warn", "Critical"));
}

// The light run the tray uses while all is calm: the full document's members for the system's
// figures, no consumers, marked partial; the same machine as a full run sees.
TEST(Cli, SystemOnlyPrintsTheSmallerDocument) {
    const auto run = tarnwick({"--json", "--system-only"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto doc = nlohmann::json::parse(run.out);
    EXPECT_EQ(doc.dump(2) + "\n", run.out);
    EXPECT_EQ(doc["inventory"], false);
    EXPECT_FALSE(doc.contains("consumers"));
    EXPECT_EQ(doc["advice"]["actions"], nlohmann::json::array());
    EXPECT_FALSE(doc["advice"].contains("breakdown"));
    const auto full = nlohmann::json::parse(tarnwick({"--json"}).out);
    EXPECT_FALSE(full.contains("inventory"));
    for (const char* same : {"ram_total_mb", "ncpu", "swap_total_mb", "thresholds"})
        EXPECT_EQ(doc[same], full[same]) << same;
    for (const auto& [key, value] : doc.items()) {
        if (key != "inventory") {
            EXPECT_TRUE(full.contains(key)) << key;
        }
    }
    // Without --json: the report's first line; with the gate or the daemon it changes nothing.
    EXPECT_TRUE(starts_with_report_line(tarnwick({"--system-only"}).out));
    const auto gate = tarnwick({"--gate", "--system-only"});
    EXPECT_EQ(gate.out, "");
    EXPECT_NE(gate_line_parts(gate.err).second, -1) << gate.err;
}

TEST(Cli, ReportOnStandardOutput) {
    for (const auto& args :
         std::vector<std::vector<std::string>>{{}, {"--tabs"}, {"--interval", "0"}}) {
        const auto run = tarnwick(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(starts_with_report_line(run.out)) << run.out;
    }
}

TEST(Cli, ClosedStandardOutputIsStatusThree) {
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--json"}}) {
        const auto run = tarnwick(args, true);
        EXPECT_EQ(run.status, 3);
        EXPECT_THAT(run.err, HasSubstr("could not write to standard output"));
    }
    // The gate never writes standard output, so it does not notice.
    EXPECT_NE(tarnwick({"--gate"}, true).status, 3);
}

}  // namespace
}  // namespace tarnwick
