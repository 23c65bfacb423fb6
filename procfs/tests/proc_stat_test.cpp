/*
 * Stat lines are built from a few chosen fields and parsed back, and the outcome is compared with
 * a ProcStat built by hand. The two helpers share their defaults and CPU times, so a change to the
 * numbers in one has to be made in the other too.
 */
#include "pellmark/proc_stat.h"

#include <gtest/gtest.h>

namespace tarnwick::procfs {
namespace {

// A stat line with the given name, state, parent, CPU ticks, start and resident pages, in the
// kernel's layout (52 fields).
std::string statLine(std::string_view pid, std::string_view comm, std::string_view state,
                     std::string_view ppid, std::string_view start = "8000",
                     std::string_view rss = "321") {
    // The 250 and 150 are the user and system ticks, fields 14 and 15; the start time is field 22
    // and the resident pages field 24. Moving any number before them shifts what the parser reads.
    return std::string(pid) + " (" + std::string(comm) + ") " + std::string(state) + " " +
           std::string(ppid) + " 1234 1234 0 -1 4194560 500 0 0 0 250 150 0 0 20 0 1 0 " +
           std::string(start) + " 12345678 " + std::string(rss) +
           " 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 1 0 0 0 0 0\n";
}

ProcStat stat(std::int32_t pid, std::string comm, char state, std::int32_t ppid,
              std::uint64_t start = 8000, std::uint64_t rss = 321) {
    // 400 is the sum of the 250 user and 150 system ticks in statLine.
    return ProcStat{pid, std::move(comm), state, ppid, 400, start, rss};
}

TEST(ProcStat, ParsesTheFieldsAfterTheLastParenthesis) {
    struct Row {
        const char* name;
        std::string text;
        std::optional<ProcStat> parsed;
    };
    // The kernel does not escape names, so only the last parenthesis is sure to end one. "79 (x) S
    // 5 (y) S 9" would give parent 5 if cut at the first, and gives 9 when cut at the last. A
    // resident size of -1 becomes 0, as it would be a huge number if wrapped to unsigned. Other
    // bad or missing fields void the whole line, so no half-filled result comes out.
    const std::vector<Row> rows = {
        {"an ordinary process", statLine("1234", "bash", "S", "99"), stat(1234, "bash", 'S', 99)},
        {"spaces in the name", statLine("77", "Web Content", "R", "70"),
         stat(77, "Web Content", 'R', 70)},
        {"parentheses in the name", statLine("78", "my (odd) name", "S", "1"),
         stat(78, "my (odd) name", 'S', 1)},
        {"a name that looks like the start of the fields", statLine("79", "x) S 5 (y", "S", "9"),
         stat(79, "x) S 5 (y", 'S', 9)},
        {"an empty name", statLine("80", "", "S", "1"), stat(80, "", 'S', 1)},
        {"a zombie", statLine("81", "defunct", "Z", "2"), stat(81, "defunct", 'Z', 2)},
        {"pid 1 has no parent", statLine("1", "systemd", "S", "0"), stat(1, "systemd", 'S', 0)},
        {"a start time beyond 32 bits", statLine("82", "x", "S", "1", "123456789012"),
         stat(82, "x", 'S', 1, 123456789012)},
        {"a negative resident size reads as none", statLine("83", "x", "S", "1", "8000", "-1"),
         stat(83, "x", 'S', 1, 8000, 0)},
        {"truncated before the start time", "1234 (truncated) S 99 1 1", std::nullopt},
        {"truncated inside the name", "1234 (trunc", std::nullopt},
        {"empty", "", std::nullopt},
        {"no pid", statLine("", "x", "S", "1"), std::nullopt},
        {"a parent that is not a number", statLine("84", "x", "S", "abc"), std::nullopt},
        {"a state of two letters", statLine("85", "x", "SS", "1"), std::nullopt},
        {"a start time that is not a number", statLine("86", "x", "S", "1", "12x"), std::nullopt},
    };
    // Whole optionals are compared, so one line checks both that parsing succeeded and what it
    // gave.
    for (const auto& row : rows) EXPECT_EQ(parseStat(row.text), row.parsed) << row.name;
}

TEST(ProcStat, FinishedStates) {
    EXPECT_TRUE(isFinished('Z'));
    EXPECT_TRUE(isFinished('X'));
    // Stopped, traced and uninterruptible processes make no progress, but they still exist and so
    // are not finished.
    for (char running : {'R', 'S', 'D', 'T', 't', 'I'}) EXPECT_FALSE(isFinished(running));
}

}  // namespace
}  // namespace tarnwick::procfs
