/*
 * Feeds fixed text to the parsers for ps and launchctl output and compares the resulting rows and
 * maps. The parsers work line by line: a malformed line is dropped without spoiling its
 * neighbours, and in the maps a later line for the same pid replaces the earlier one. The last
 * test goes the other way and writes elapsed time and CPU share from raw figures, for tables that
 * do not get them from ps.
 */
#include <gtest/gtest.h>

#include "process/process_tree.h"
#include "process/ps_text.h"
#include "tests/support/printers.h"

namespace tarnwick {
namespace {

TEST(ProcessTreeParse, RowsFromPsOutput) {
    struct Row {
        const char* name;
        std::string text;
        std::vector<ProcessRow> expected;
    };
    // Sizes arrive in KiB and are divided by 1024, so 10240 becomes 10.0. The name is whatever
    // follows the last slash, which is nothing for "/usr/bin/". Pid 4294967297 is 2^32 + 1 and
    // would turn into pid 1 if it were merely cut to 32 bits. "nan" has its own row because common
    // number parsers accept it.
    const std::vector<Row> rows = {
        {"app with spaces in its path",
         "  501     1 10240   0.0       01:02 /Applications/Some App.app/Contents/MacOS/Some App\n",
         {{501, 1, 10.0, 0.0, "01:02", "/Applications/Some App.app/Contents/MacOS/Some App",
           "Some App"}}},
        {"bare name, days in etime, signed numbers",
         "+7 -1 2048 12.5 2-03:04:05 bash\n",
         {{7, -1, 2.0, 12.5, "2-03:04:05", "bash", "bash"}}},
        {"only one separator is eaten before the command",
         "1 0 1024 0 00:01  two spaces\n",
         {{1, 0, 1.0, 0.0, "00:01", " two spaces", " two spaces"}}},
        {"five tokens", "501 1 10240 0.0 01:02\n", {}},
        {"five tokens and a trailing space", "501 1 10240 0.0 01:02 \n", {}},
        {"non-numeric pid", "abc 1 10240 0.0 01:02 /bin/x\n", {}},
        {"pid beyond 32 bits", "4294967297 1 10240 0.0 01:02 /bin/x\n", {}},
        {"non-numeric rss", "5 1 lots 0.0 01:02 /bin/x\n", {}},
        {"not-a-number cpu", "5 1 10 nan 01:02 /bin/x\n", {}},
        {"empty and good lines mixed",
         "\n\n9 8 0 0.0 00:00 /usr/bin/\n3 2 1024 1.0 00:01 /bin/b\n",
         {{9, 8, 0.0, 0.0, "00:00", "/usr/bin/", ""}, {3, 2, 1.0, 1.0, "00:01", "/bin/b", "b"}}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ProcessTree::parse(row.text), row.expected) << row.name;
    }
}

TEST(ProcessTreeParse, ParentAndStateMaps) {
    // Pid 500 appears twice and ends with parent 1 from the later line. Lines with one field,
    // three fields or a non-number are dropped, while signs are accepted, so "-3 +4" stays.
    EXPECT_EQ(
        ProcessTree::parseParents("  1 0\n 500 400\n400 1\n 500 1\nx 2\n7\n8 9 10\n-3 +4\n 9 z\n"),
        (ParentMap{{1, 0}, {500, 1}, {400, 1}, {-3, 4}}));
    EXPECT_EQ(ProcessTree::parseStates("  1 Ss\n 42 Z+\n\n 43 R+ extra\n 44\n 45 S<l\n"),
              (StateMap{{1, "Ss"}, {42, "Z+"}, {45, "S<l"}}));
    // A state beginning with Z is a zombie and counts as not alive, and so does a pid that is
    // missing from the map.
    const StateMap states{{1, "Ss"}, {42, "Z+"}, {43, "R"}};
    EXPECT_TRUE(ProcessTree::isAlive(states, 43));
    EXPECT_FALSE(ProcessTree::isAlive(states, 42));
    EXPECT_FALSE(ProcessTree::isAlive(states, 99));
}

TEST(ProcessTreeParse, LaunchdJobs) {
    struct Row {
        const char* name;
        std::string text;
        LaunchdJobMap expected;
    };
    // The first line is skipped whatever it holds, so a single job line yields nothing. Only tabs
    // separate fields, and a run of them counts as one, but after the second separator the rest
    // belongs to the label, tabs included. A "-" in place of the pid marks a job that is not
    // running.
    const std::vector<Row> rows = {
        {"running and idle jobs",
         "PID\tStatus\tLabel\n123\t0\tcom.example.agent\n-\t0\tcom.example.idle\n",
         {{123, "com.example.agent"}}},
        {"header only", "PID\tStatus\tLabel\n", {}},
        {"one line is taken as the header", "123\t0\tcom.example.agent\n", {}},
        {"padded pid, repeated tabs, later line wins",
         "PID\tStatus\tLabel\n  77 \t\t-9\tfirst\n77\t0\tsecond\n",
         {{77, "second"}}},
        {"the label keeps further tabs", "h\n5\t0\tlabel\twith tab\n", {{5, "label\twith tab"}}},
        {"two fields only", "h\n5\t0\n", {}},
        {"spaces are not separators", "h\n5 0 com.example\n", {}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ProcessTree::parseLaunchdJobs(row.text), row.expected) << row.name;
    }
    LaunchdJobMap jobs{
        {10, "com.apple.Finder"}, {11, "application.com.example.App.123"}, {12, "org.example.d"}};
    // Labels starting with "application." belong to launched applications, so pid 11 is filtered
    // out before the pids are collected.
    EXPECT_EQ(ProcessTree::launchdServiceJobs(jobs),
              (LaunchdJobMap{{10, "com.apple.Finder"}, {12, "org.example.d"}}));
    EXPECT_EQ(ProcessTree::servicePids(ProcessTree::launchdServiceJobs(jobs)), (PidSet{10, 12}));
}

TEST(ProcessTreeParse, Arguments) {
    // The double space inside the arguments is there to be parsed, but the later line for pid 12
    // replaces that entry. Pids 13 and 14 have no arguments and get no entry, not an empty one.
    EXPECT_EQ(ProcessTree::parseArguments(
                  "  12 /usr/bin/python3 -m  tool\n13\n 14 \nx y\n12 again\n15 /bin/a b\n"),
              (ArgumentMap{{12, "again"}, {15, "/bin/a b"}}));
}

// The etime and %cpu columns as ps writes them, for tables read without ps.
TEST(ProcessTreeParse, PsColumnsWrittenFromFigures) {
    struct Elapsed {
        std::uint64_t seconds;
        std::string text;
    };
    // 90061 is 86400 + 3600 + 60 + 1, giving 1-01:01:01. Hours appear from 3600 s and days from
    // 86400 s; the day count is not padded and has no upper limit here.
    const std::vector<Elapsed> elapsed = {
        {0, "00:00"},          {59, "00:59"},         {61, "01:01"},
        {3599, "59:59"},       {3600, "01:00:00"},    {86399, "23:59:59"},
        {86400, "1-00:00:00"}, {90061, "1-01:01:01"}, {1000 * 86400 + 5, "1000-00:00:05"},
    };
    for (const auto& row : elapsed) EXPECT_EQ(ps_text::elapsedText(row.seconds), row.text);

    struct Cpu {
        const char* name;
        std::uint64_t ticks, seconds, hz;
        double percent;
    };
    // Two ticks at 100 Hz over 3 s are 0.666 %, cut to 0.6. The share is not capped at 100, and an
    // age or clock rate of zero gives 0.0 because it would otherwise be a divisor.
    const std::vector<Cpu> cpu = {
        {"half a CPU", 50, 1, 100, 50.0},         {"cut to tenths, not rounded", 2, 3, 100, 0.6},
        {"busy on two CPUs", 400, 2, 100, 200.0}, {"younger than a second", 5, 0, 100, 0.0},
        {"no clock rate", 5, 1, 0, 0.0},
    };
    // The doubles are compared exactly, so the tenths must come from a division by 10: 6 / 10.0
    // equals 0.6, whereas 6 * 0.1 does not.
    for (const auto& row : cpu)
        EXPECT_EQ(ps_text::cpuPercent(row.ticks, row.seconds, row.hz), row.percent) << row.name;
}

}  // namespace
}  // namespace tarnwick
