/*
 * Feeds launchctl output, from fixture files and short inline strings, to the static parsers of
 * LaunchctlText and compares what comes back. The print parser fills a JobState whose fields stay
 * unset when their line is missing or unreadable, while the two label parsers return sets, so
 * neither order nor repetition matters there.
 */
#include <gtest/gtest.h>

#include "jobs/launchctl_text.h"
#include "tests/support/fixtures.h"

namespace tarnwick {
namespace {

using testing::fixture;

TEST(JobState, ReadsTopLevelValuesOfPrint) {
    struct Row {
        const char* name;
        std::string text;
        JobState expected;
    };
    // Marks a field that must stay unset. That differs from zero: the never-exited row expects 0
    // in the third place, the empty text expects nothing there.
    const auto _ = std::nullopt;
    const std::vector<Row> rows = {
        {"running job; nested pid ignored",
         fixture("jobs/print_running.txt"),
         {"running", 4242, 3, "exited cleanly"}},
        {"never exited; nested block ignored",
         fixture("jobs/print_never_exited.txt"),
         {"not running", _, 0, _}},
        {"reason wins over signal, signal over code",
         fixture("jobs/print_killed.txt"),
         {"not running", _, 12, "killed: Killed: 9"}},
        {"exit code",
         "x = {\n\tlast exit code = 78: EX_CONFIG\n}\n",
         {_, _, _, "exit code 78: EX_CONFIG"}},
        {"exit reason",
         "x = {\n\tlast exit code = 1\n\tlast exit reason = OS_REASON_CODESIGNING\n}\n",
         {_, _, _, "OS_REASON_CODESIGNING"}},
        {"pid that does not fit", "\tpid = 99999999999\n\truns = many\n", {}},
        {"spaces and tabs trimmed, later key wins",
         "\tstate =  waiting \t\n\tstate = spawn scheduled\n\tpid = +12\n",
         {"spawn scheduled", 12, _, _}},
        {"line without the separator", "\tpid=5\n\tstate\n", {}},
        {"empty text", "", {}},
        {"carriage returns", "\tpid = 7\r\n", {_, 7, _, _}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(LaunchctlText::parsePrint(row.text), row.expected) << row.name;
}

// The second inline line is cut at its first two tabs only; the remainder is then trimmed at both
// ends, while the tab inside it survives. The last line has no third field and so gives no label.
TEST(JobState, ReadsLoadedLabelsFromList) {
    EXPECT_EQ(LaunchctlText::labelsFromList(fixture("jobs/list.txt")),
              (std::set<std::string>{"com.example.agent", "com.example.idle", "com.example.broken",
                                     "application.com.example.App.1234.5678"}));
    // The header is skipped even when it looks like a job; the third field keeps further tabs.
    EXPECT_EQ(LaunchctlText::labelsFromList("1\t0\tfirst\n2\t0\t\tspaced label\t x \n3\t0\n"),
              (std::set<std::string>{"spaced label\t x"}));
    EXPECT_TRUE(LaunchctlText::labelsFromList("").empty());
}

TEST(JobState, ReadsDisabledLabels) {
    EXPECT_EQ(LaunchctlText::disabledFromPrintDisabled(fixture("jobs/print_disabled.txt")),
              (std::set<std::string>{"com.example.off", "com.example.old"}));
    // A label counts only inside quotes, so this line gives nothing although it says disabled.
    EXPECT_TRUE(LaunchctlText::disabledFromPrintDisabled("no quotes => disabled\n").empty());
}

}  // namespace
}  // namespace tarnwick
