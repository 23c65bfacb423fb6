/*
 * Pins how systemd unit properties become job state, using literal text, maps and numbers so that
 * no running systemd is needed. Text of key=value lines is split into one map per unit, and a map
 * of that shape is read into flags, a pid, a run count and a last-exit text. Signal numbers get
 * their names in a separate step, whose results show up inside the last-exit text of killed
 * processes.
 */
#include <gtest/gtest.h>

#include "jobs/unit_state.h"

namespace tarnwick {
namespace {

TEST(UnitState, SplitsShowOutputIntoBlocks) {
    // A blank line ends a block, and the surplus newlines at the end must not add a third, empty
    // one. Only the first '=' separates key from value, so "Description=x=y" keeps "x=y".
    const auto blocks = UnitState::blocks(
        "Id=a.service\nActiveState=active\nControlGroup=/system.slice/a.service\n\n"
        "Id=b.service\nActiveState=inactive\nDescription=x=y\n\n\n");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].at("Id"), "a.service");
    EXPECT_EQ(blocks[0].at("ControlGroup"), "/system.slice/a.service");
    EXPECT_EQ(blocks[1].at("Description"), "x=y");
    EXPECT_TRUE(UnitState::blocks("").empty());
}

TEST(UnitState, ReadsWhatTheManagerSays) {
    struct Row {
        const char* what;
        std::map<std::string, std::string> properties;
        bool loaded;
        bool disabled;
        // A MainPID of "0" means there is no main process, so it reads as no pid rather than pid
        // 0.
        std::optional<Pid> pid;
        // Counts starts, not restarts: NRestarts "2" gives 3 runs. The largest 64-bit count stays
        // as it is, because adding one would overflow.
        std::optional<std::int64_t> runs;
        // ExecMainCode picks the wording: 1 is an ordinary exit, 2 a kill by signal, 3 a core
        // dump. With code 0 a failed unit falls back to its Result, and a running one has no last
        // exit.
        std::optional<std::string> lastExit;
    };
    const Row rows[] = {
        {"running, restarted twice",
         {{"ActiveState", "active"},
          {"SubState", "running"},
          {"MainPID", "812"},
          {"NRestarts", "2"},
          {"ExecMainCode", "0"},
          {"ExecMainStatus", "0"},
          {"Result", "success"},
          {"UnitFileState", "enabled"}},
         true,
         false,
         812,
         3,
         std::nullopt},
        {"exited cleanly",
         {{"ActiveState", "inactive"},
          {"MainPID", "0"},
          {"ExecMainCode", "1"},
          {"ExecMainStatus", "0"},
          {"Result", "success"},
          {"UnitFileState", "disabled"}},
         false,
         true,
         std::nullopt,
         std::nullopt,
         "exited cleanly"},
        {"failed with a code",
         {{"ActiveState", "failed"},
          {"ExecMainCode", "1"},
          {"ExecMainStatus", "3"},
          {"Result", "exit-code"},
          {"UnitFileState", "masked"}},
         false,
         true,
         std::nullopt,
         std::nullopt,
         "exit code 3"},
        {"killed",
         {{"ActiveState", "activating"}, {"ExecMainCode", "2"}, {"ExecMainStatus", "9"}},
         true,
         false,
         std::nullopt,
         std::nullopt,
         "killed: SIGKILL"},
        {"dumped core",
         {{"ActiveState", "deactivating"}, {"ExecMainCode", "3"}, {"ExecMainStatus", "11"}},
         true,
         false,
         std::nullopt,
         std::nullopt,
         "killed: SIGSEGV"},
        {"failed before running",
         {{"ActiveState", "failed"}, {"ExecMainCode", "0"}, {"Result", "start-limit-hit"}},
         false,
         false,
         std::nullopt,
         std::nullopt,
         "start-limit-hit"},
        {"reloading, static",
         {{"ActiveState", "reloading"}, {"UnitFileState", "static"}},
         true,
         false,
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"the largest restart count",
         {{"NRestarts", "9223372036854775807"}},
         false,
         false,
         std::nullopt,
         9223372036854775807,
         std::nullopt},
        {"odd numbers",
         {{"MainPID", "x"}, {"NRestarts", "-1"}, {"ExecMainCode", "2"}},
         false,
         false,
         std::nullopt,
         std::nullopt,
         std::nullopt},
    };
    // Every comparison carries the row's label, since all rows share the same five checks.
    for (const Row& row : rows) {
        const UnitState unit = UnitState::fromProperties(row.properties);
        EXPECT_EQ(unit.loaded, row.loaded) << row.what;
        EXPECT_EQ(unit.disabled, row.disabled) << row.what;
        EXPECT_EQ(unit.state.pid, row.pid) << row.what;
        EXPECT_EQ(unit.state.runs, row.runs) << row.what;
        EXPECT_EQ(unit.state.lastExit, row.lastExit) << row.what;
    }
}

TEST(UnitState, NamesSignals) {
    EXPECT_EQ(UnitState::signalName(15), "SIGTERM");
    EXPECT_EQ(UnitState::signalName(1), "SIGHUP");
    EXPECT_EQ(UnitState::signalName(31), "SIGSYS");
    // Numbers without a name keep the number in the text, so 40 and 0 still tell the reader
    // something.
    EXPECT_EQ(UnitState::signalName(40), "signal 40");
    EXPECT_EQ(UnitState::signalName(0), "signal 0");
}

}  // namespace
}  // namespace tarnwick
