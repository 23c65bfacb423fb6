/*
 * Checks how a background job is stopped, disabled or enabled, with a fake command runner and a
 * fake process table in place of the real ones. Jobs of the system scope go through one osascript
 * call that asks for administrator rights, while agents get direct launchctl calls in the user's
 * gui domain. A label or origin that is refused ends the action before either path starts. The
 * tests compare the Result, which holds the ended pids, a disabled flag and an optional message,
 * and also the exact command lines the runner recorded, so an extra or reordered command fails.
 */
#include <gtest/gtest.h>

#include "fake_job_processes.h"
#include "jobs/background_actions.h"
#include "platform/fake/fake_command_runner.h"
#include "tests/support/fixtures.h"

namespace tarnwick {
namespace {

using testing::FakeJobProcesses;
using CommandLine = FakeCommandRunner::CommandLine;
using Verb = BackgroundActions::Verb;
using Result = BackgroundActions::Result;

// The second value is the exit code and the last two are standard output and standard error. A
// tool that cannot be started has no CommandResult at all: the tests then serve the runner no
// answer.
const CommandResult kSuccess{true, 0, "", ""};
const CommandResult kFailure{true, 1, "", "Boot-out failed: 5: Input/output error"};

// Builds a loaded job with a tree of three processes when pid is given: 700 gives 700, 701 and
// 702. Without pid the tree stays empty, which makes a job that is loaded but not running.
BackgroundJob job(std::string label, JobScope scope,
                  std::optional<std::int32_t> pid = std::nullopt) {
    BackgroundJob j;
    j.definition.label = std::move(label);
    j.definition.scope = scope;
    j.definition.program = "/opt/job";
    j.origin = JobOrigin::binary("/opt/job", std::nullopt);
    j.loaded = true;
    j.state.pid = pid;
    if (pid) j.tree = {*pid, *pid + 1, *pid + 2};
    return j;
}

// A label ends up in a launchctl argument and, for system jobs, in a shell line inside an
// AppleScript string. The rule is therefore a short list of accepted characters: ASCII letters and
// digits and a few signs such as dot, dash, underscore, @ and +.
TEST(BackgroundActions, AcceptsOnlyPlainLabels) {
    for (const char* safe :
         {"com.example.agent", "homebrew.mxcl.redis", "a", "A-b_c@d+e.1", "x-"}) {
        EXPECT_TRUE(BackgroundActions::isSafeLabel(safe)) << safe;
    }
    // A dash may end a label but not begin it, and an empty label is refused. The accented letter
    // fails because it lies outside ASCII.
    for (const char* unsafe :
         {"",     "-x",   "--help", "a b", "a\"b", "a'b",  "a;b", "a/b", "a\\b", "a$b", "a`b`",
          "a\nb", "a\tb", "café",   "a|b", "a&b",  "a(b)", "a*",  "a~",  "a,b",  "a=b"}) {
        EXPECT_FALSE(BackgroundActions::isSafeLabel(unsafe)) << unsafe;
    }
}

// User and all-users agents both map to gui/<uid>, with uid 0 taken as it comes. The system domain
// has no uid, so the 501 passed with it leaves no trace in the target.
TEST(BackgroundActions, BuildsLaunchctlArguments) {
    EXPECT_EQ(BackgroundActions::arguments(Verb::bootout, "com.example.agent", JobScope::user, 501),
              (std::vector<std::string>{"bootout", "gui/501/com.example.agent"}));
    EXPECT_EQ(
        BackgroundActions::arguments(Verb::disable, "com.example.agent", JobScope::allUsers, 0),
        (std::vector<std::string>{"disable", "gui/0/com.example.agent"}));
    EXPECT_EQ(BackgroundActions::arguments(Verb::enable, "com.example.d", JobScope::system, 501),
              (std::vector<std::string>{"enable", "system/com.example.d"}));
    // A refused label gives no argument list at all, so a caller has nothing to run by mistake.
    EXPECT_FALSE(BackgroundActions::arguments(Verb::bootout, "a b", JobScope::user, 501));
}

TEST(BackgroundActions, WritesTheAdministratorScript) {
    // The verbs appear in the script in the order of the list, so a caller decides whether bootout
    // or disable comes first.
    EXPECT_EQ(
        BackgroundActions::administratorScript({Verb::bootout, Verb::disable}, "com.example.d"),
        testing::fixture("jobs/admin_stop_and_disable.applescript"));
    EXPECT_EQ(BackgroundActions::administratorScript({Verb::enable}, "com.example.d"),
              "do shell script \"/bin/launchctl enable system/com.example.d\" with administrator "
              "privileges");
    // The quote in this label would close the script's string literal and turn the rest into
    // AppleScript of its own, so no script is made.
    EXPECT_FALSE(
        BackgroundActions::administratorScript({Verb::bootout}, "x\" & do shell script \"rm"));
}

TEST(BackgroundActions, ExplainsHowTheAdministratorScriptEnded) {
    struct Row {
        const char* name;
        std::optional<CommandResult> result;
        std::optional<std::string> expected;
    };
    // An empty expected value means success. A cancel is recognised by -128, the number
    // AppleScript gives when the user cancels, and it is looked for on standard error alone. The
    // other failures here that did run share the text about refused rights, including the one that
    // prints -128 on standard output.
    const std::vector<Row> rows = {
        {"osascript missing", std::nullopt, "Could not ask macOS for administrator rights"},
        {"success", kSuccess, std::nullopt},
        {"cancelled", CommandResult{true, 1, "", "0:80: execution error: User canceled. (-128)\n"},
         "Cancelled"},
        {"refused", CommandResult{true, 1, "", "execution error: not authorized (-60005)\n"},
         "macOS refused administrator rights"},
        {"-128 only on standard output does not count", CommandResult{true, 1, "-128", ""},
         "macOS refused administrator rights"},
    };
    for (const auto& row : rows) {
        FakeCommandRunner runner;
        if (row.result) runner.serveAny("/usr/bin/osascript", *row.result);
        EXPECT_EQ(BackgroundActions::runAdministratorScript("return 1", runner), row.expected)
            << row.name;
        // The script travels as one argument after -e, with no shell between that would need
        // quoting, and it is run once even when it fails.
        EXPECT_EQ(runner.calls(),
                  (std::vector<CommandLine>{{"/usr/bin/osascript", "-e", "return 1"}}))
            << row.name;
    }
}

TEST(BackgroundActions, RefusesAppleJobsAndUnsafeLabelsBeforeAnyCommand) {
    struct Row {
        std::string label;
        bool apple;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"com.apple.Finder", true, "Apple's own job, managed by macOS"},
        {"-bad", false, "Its label has characters Pellmark will not pass to launchctl"},
        {"com.example.a b", false, "Its label has characters Pellmark will not pass to launchctl"},
        {"x\"; do shell script \"rm -rf ~", false,
         "Its label has characters Pellmark will not pass to launchctl"},
        {"com.example.$(reboot)", false,
         "Its label has characters Pellmark will not pass to launchctl"},
    };
    for (const auto& row : rows) {
        // The refusal depends on origin and label, so the same text is expected in each scope,
        // whether the job would go through launchctl or osascript.
        for (JobScope scope : kJobScopes) {
            SCOPED_TRACE(row.label + " " + std::string(storedText(scope)));
            BackgroundJob j = job(row.label, scope, 300);
            j.disabled = true;
            // job() gives a plain binary origin, so the Apple row has to replace it.
            if (row.apple) j.origin = JobOrigin::apple();
            EXPECT_EQ(BackgroundActions::refusal(j), row.text);
            FakeCommandRunner runner;
            // Both tools would answer with success and the removal would report 300 as ended. If
            // an action got past the refusal, the Result would change as well as the list of
            // calls.
            runner.serveAny("/bin/launchctl", kSuccess);
            runner.serveAny("/usr/bin/osascript", kSuccess);
            FakeJobProcesses processes;
            processes.endedByRemoval = {300};
            for (bool disable : {false, true}) {
                // In a Result from stop the flag tells whether this stop disabled the job, so it
                // is false here although the job was disabled before.
                EXPECT_EQ(BackgroundActions::stop(j, disable, {}, 501, runner, processes),
                          (Result{{}, false, row.text}));
                // In a Result from setDisabled the flag is the state the job is left in. It stays
                // true for both requests, since a refusal changes nothing.
                EXPECT_EQ(BackgroundActions::setDisabled(j, disable, 501, runner),
                          (Result{{}, true, row.text}));
            }
            EXPECT_TRUE(runner.calls().empty());
            EXPECT_TRUE(processes.removals.empty());
        }
    }
    // The counterpart to the rows above: a plain label with a binary origin meets no refusal.
    EXPECT_EQ(BackgroundActions::refusal(job("com.example.fine", JobScope::user)), std::nullopt);
}

TEST(BackgroundActions, StopsASystemDaemonThroughOneAdministratorScript) {
    struct Row {
        const char* name;
        bool disable;
        CommandResult osascript;
        Result expected;
    };
    // Tree 700, 701, 702: 701 is gone, 702 is a zombie, 700 still runs.
    const std::vector<Row> rows = {
        {"stop and disable", true, kSuccess, {{701, 702}, true, std::nullopt}},
        {"stop only", false, kSuccess, {{701, 702}, false, std::nullopt}},
        {"cancelled",
         true,
         CommandResult{true, 1, "", "User canceled. (-128)"},
         {{701, 702}, false, "Cancelled"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeCommandRunner runner;
        runner.serveAny("/usr/bin/osascript", row.osascript);
        FakeJobProcesses processes;
        processes.stateMap = {{1, "Ss"}, {700, "S"}, {702, "Z"}};
        EXPECT_EQ(BackgroundActions::stop(job("com.example.d", JobScope::system, 700), row.disable,
                                          {}, 501, runner, processes),
                  row.expected);
        // The daemon's bootout comes before disable, the reverse of the order for agents. The
        // semicolon lets the shell go on to disable even when bootout fails, for instance because
        // the job was not loaded. The uid 501 has no place in either target.
        const std::string shellLine = row.disable ? "/bin/launchctl bootout system/com.example.d; "
                                                    "/bin/launchctl disable system/com.example.d"
                                                  : "/bin/launchctl bootout system/com.example.d";
        EXPECT_EQ(runner.calls(),
                  (std::vector<CommandLine>{
                      {"/usr/bin/osascript", "-e",
                       "do shell script \"" + shellLine + "\" with administrator privileges"}}));
        // Process 700 is still running, yet no removal is tried: for a system job the
        // administrator script is the only means used.
        EXPECT_TRUE(processes.removals.empty());
    }
}

// Since a missing pid counts as ended, an empty table would make 700, 701 and 702 all look ended.
// An empty table is taken as unreadable instead, and no pid is reported.
TEST(BackgroundActions, ReportsNothingEndedWhenTheProcessTableCannotBeRead) {
    FakeCommandRunner runner;
    runner.serveAny("/usr/bin/osascript", kSuccess);
    FakeJobProcesses processes;  // empty state map
    auto result = BackgroundActions::stop(job("com.example.d", JobScope::system, 700), false, {}, 0,
                                          runner, processes);
    EXPECT_EQ(result, (Result{{}, false, std::nullopt}));
}

// An agent is disabled first, if asked, then booted out, and after that its process tree is
// removed starting at its pid. A job without a pid still gets the bootout, because it is loaded,
// but there is nothing to remove.
TEST(BackgroundActions, StopsAnAgentInTheUsersDomain) {
    struct Row {
        const char* name;
        JobScope scope;
        std::optional<std::int32_t> pid;
        bool disable;
        CommandResult disableAnswer;
        Result expected;
        std::vector<CommandLine> calls;
        bool removed;
    };
    // A failed disable shows up as a false flag and not as a message, since the stop itself went
    // through. The all-users row uses gui/501 as well, the domain of the uid passed in.
    const std::vector<Row> rows = {
        {"loaded but not running",
         JobScope::user,
         std::nullopt,
         false,
         kSuccess,
         {{}, false, std::nullopt},
         {{"/bin/launchctl", "bootout", "gui/501/com.example.a"}},
         false},
        {"running, stop and disable",
         JobScope::allUsers,
         400,
         true,
         kSuccess,
         {{400, 401}, true, std::nullopt},
         {{"/bin/launchctl", "disable", "gui/501/com.example.a"},
          {"/bin/launchctl", "bootout", "gui/501/com.example.a"}},
         true},
        {"disable fails but the stop goes on",
         JobScope::user,
         400,
         true,
         kFailure,
         {{400, 401}, false, std::nullopt},
         {{"/bin/launchctl", "disable", "gui/501/com.example.a"},
          {"/bin/launchctl", "bootout", "gui/501/com.example.a"}},
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeCommandRunner runner;
        runner.serve({"/bin/launchctl", "disable", "gui/501/com.example.a"}, row.disableAnswer);
        // Bootout fails in all rows and the expected message is still empty. Which processes ended
        // is taken from the removal, not from this exit code.
        runner.serve({"/bin/launchctl", "bootout", "gui/501/com.example.a"}, kFailure);  // ignored
        FakeJobProcesses processes;
        processes.endedByRemoval = {400, 401};
        // Pids that the removal has to spare. The set must reach it unchanged, next to the root
        // pid 400, which is checked below.
        const std::set<std::int32_t> kept{402};
        EXPECT_EQ(BackgroundActions::stop(job("com.example.a", row.scope, row.pid), row.disable,
                                          kept, 501, runner, processes),
                  row.expected);
        EXPECT_EQ(runner.calls(), row.calls);
        if (row.removed) {
            ASSERT_EQ(processes.removals.size(), 1u);
            EXPECT_EQ(processes.removals[0].first, 400);
            EXPECT_EQ(processes.removals[0].second, kept);
        } else {
            EXPECT_TRUE(processes.removals.empty());
        }
    }
}

// Switching a job on or off at login takes exactly one command and ends no process: the job here
// has pid 900, and the list of ended pids stays empty in each row.
TEST(BackgroundActions, DisablesAndEnablesAtLogin) {
    struct Row {
        const char* name;
        JobScope scope;
        bool wasDisabled;
        bool want;
        std::optional<CommandResult> answer;  // launchctl for agents, osascript for daemons
        Result expected;
        CommandLine call;
    };
    // On success the flag equals want; on failure it falls back to wasDisabled, so the caller can
    // show the state that really holds. For agents the message names the verb that failed, while
    // daemons get the texts of the administrator script, such as "Cancelled".
    const std::vector<Row> rows = {
        {"agent disabled",
         JobScope::user,
         false,
         true,
         kSuccess,
         {{}, true, std::nullopt},
         {"/bin/launchctl", "disable", "gui/501/com.example.j"}},
        {"agent enabled",
         JobScope::allUsers,
         true,
         false,
         kSuccess,
         {{}, false, std::nullopt},
         {"/bin/launchctl", "enable", "gui/501/com.example.j"}},
        {"agent disable fails",
         JobScope::user,
         false,
         true,
         kFailure,
         {{}, false, "launchctl disable failed"},
         {"/bin/launchctl", "disable", "gui/501/com.example.j"}},
        {"agent enable cannot start",
         JobScope::user,
         true,
         false,
         std::nullopt,
         {{}, true, "launchctl enable failed"},
         {"/bin/launchctl", "enable", "gui/501/com.example.j"}},
        {"daemon disabled",
         JobScope::system,
         false,
         true,
         kSuccess,
         {{}, true, std::nullopt},
         {"/usr/bin/osascript", "-e",
          "do shell script \"/bin/launchctl disable system/com.example.j\" with administrator "
          "privileges"}},
        {"daemon cancelled",
         JobScope::system,
         true,
         false,
         CommandResult{true, 1, "", "(-128)"},
         {{}, true, "Cancelled"},
         {"/usr/bin/osascript", "-e",
          "do shell script \"/bin/launchctl enable system/com.example.j\" with administrator "
          "privileges"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeCommandRunner runner;
        // With no answer served, the tool behaves as one that cannot start. The call is recorded
        // all the same and compared below.
        if (row.answer) runner.serveAny(row.call.front(), *row.answer);
        BackgroundJob j = job("com.example.j", row.scope, 900);
        j.disabled = row.wasDisabled;
        EXPECT_EQ(BackgroundActions::setDisabled(j, row.want, 501, runner), row.expected);
        EXPECT_EQ(runner.calls(), std::vector<CommandLine>{row.call});
    }
}

}  // namespace
}  // namespace tarnwick
