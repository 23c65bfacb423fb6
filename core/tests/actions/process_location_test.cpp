/*
 * Checks how a process is turned into something to show the user: a regular app, a file or folder
 * on disk, or nothing. ProcessLocation::resolve is tested as a table over plain values, with real
 * files in a temporary folder. Locate::pick then chooses one pid out of several, and
 * Locate::decide resolves the chosen pid from process facts, which are faked at first. The last
 * test repeats the decision for a live helper process with the real facts.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "actions/process_location.h"
#include "platform/fake/fake_process_facts.h"
#include "testing/helper_processes.h"
#include "testing/temp_folder.h"
#include "tests/support/printers.h"

namespace tarnwick {
namespace {

using ProcessLocation::Target;

TEST(ProcessLocation, Resolves) {
    testing::TempFolder tmp;
    const std::string root = tmp.path().string();
    // Makes the missing parent folders first, since opening an ofstream does not create them, and
    // returns the full path for use as an expected value.
    auto touch = [&](const std::string& relative) {
        auto path = tmp.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return path.string();
    };
    const auto job = touch("job.py");
    // A package run with -m resolves to its __main__.py, so "pkg.tool" becomes
    // pkg/tool/__main__.py below the working directory.
    const auto moduleMain = touch("project/pkg/tool/__main__.py");
    // A plain module resolves to its own file. From root/py/bin/python3.12, going up two levels
    // gives root/py, and lib/python3.12/site-packages/svc/run.py is found below that.
    const auto siteModule = touch("py/lib/python3.12/site-packages/svc/run.py");
    touch("project/server.js");
    // A folder with a script's name: it exists, so a check for mere existence would wrongly accept
    // it.
    std::filesystem::create_directories(tmp.path() / "folder.py");

    const std::set<Pid> regularApps = {900};
    auto isApp = [&](Pid pid) { return regularApps.contains(pid); };
    // The real disk check, so a script or module row can match only if its file was created above.
    auto isFile = [](const std::string& path) { return ProcessLocation::isExistingFile(path); };

    struct Row {
        const char* name;
        Pid pid;
        std::string executable;
        std::string argv0;
        std::vector<std::string> arguments;
        // Unset when the working directory cannot be read, which differs from "/": that one is
        // known but too general to show.
        std::optional<std::string> cwd;
        Pid host;
        std::optional<Target> expected;
    };
    // The interpreter rows step down through the fallbacks: a script or module that exists, then
    // the working directory unless it is "/", then argv0 if it is an absolute path, then the
    // executable. A process that is not an interpreter skips the script step, so shellcheck
    // resolves to itself although its argument is a real file. For nested bundles the outermost
    // .app is taken, giving Foo.app rather than Helper.app.
    const std::vector<Row> rows = {
        {"script by absolute path",
         10,
         "/usr/bin/python3.12",
         "python3.12",
         {"-u", job},
         "/",
         10,
         Target::file(job)},
        {"script relative to the working directory",
         10,
         "/usr/bin/node",
         "node",
         {"server.js"},
         root + "/project",
         10,
         Target::file(root + "/project/server.js")},
        {"a folder is not a script",
         10,
         "/usr/bin/python3",
         "python3",
         {root + "/folder.py"},
         "/",
         10,
         Target::file("/usr/bin/python3")},
        {"module in the working directory",
         10,
         "/usr/bin/python3.12",
         "python3.12",
         {"-m", "pkg.tool"},
         root + "/project",
         10,
         Target::file(moduleMain)},
        {"module in site-packages two levels above the executable",
         10,
         root + "/py/bin/python3.12",
         root + "/py/bin/python3.12",
         {"-m", "svc.run"},
         std::nullopt,
         10,
         Target::file(siteModule)},
        {"module from argv0's prefix",
         10,
         "/usr/bin/python3.12",
         root + "/py/bin/python3.12",
         {"-m", "svc.run"},
         "/",
         10,
         Target::file(siteModule)},
        {"-m without a module",
         10,
         "/usr/bin/python3",
         "python3",
         {"-m"},
         root + "/project",
         10,
         Target::file(root + "/project")},
        {"no script: the working directory",
         10,
         "/usr/bin/node",
         "node",
         {"missing.js"},
         "/Users/x/project",
         10,
         Target::file("/Users/x/project")},
        {"no script, root folder: argv0 by absolute path",
         10,
         "/usr/bin/ruby",
         "/opt/ruby/bin/ruby",
         {},
         "/",
         10,
         Target::file("/opt/ruby/bin/ruby")},
        {"no script, no folder, bare argv0: the executable",
         10,
         "/usr/bin/bash",
         "bash",
         {},
         std::nullopt,
         10,
         Target::file("/usr/bin/bash")},
        {"interpreter names with versions",
         10,
         "/usr/local/bin/Node18",
         "node18",
         {},
         "/srv",
         10,
         Target::file("/srv")},
        {"not an interpreter: shell-like name",
         10,
         "/usr/bin/shellcheck",
         "shellcheck",
         {job},
         "/srv",
         10,
         Target::file("/usr/bin/shellcheck")},
        {"regular application",
         900,
         "/Applications/Foo.app/Contents/MacOS/Foo",
         "Foo",
         {},
         "/",
         900,
         Target::app(900)},
        {"helper whose host is a regular app",
         11,
         "/usr/libexec/helper",
         "helper",
         {},
         "/",
         900,
         Target::app(900)},
        {"helper inside nested bundles",
         12,
         "/Applications/Foo.app/Contents/Frameworks/Helper.app/Contents/MacOS/Helper",
         "Helper",
         {},
         "/",
         12,
         Target::file("/Applications/Foo.app")},
        {"no executable", 13, "", "", {}, std::nullopt, 13, std::nullopt},
        {"host 0 is ignored",
         14,
         "/bin/tool",
         "tool",
         {},
         std::nullopt,
         0,
         Target::file("/bin/tool")},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ProcessLocation::resolve(row.pid, row.executable, row.argv0, row.arguments,
                                           row.cwd, row.host, isApp, isFile),
                  row.expected)
            << row.name;
    }
}

TEST(ProcessLocation, InterpreterNames) {
    // After a known base name only digits and dots may follow, and a trailing dot as in "bash5."
    // is accepted.
    for (auto name :
         {"python", "python3", "python3.11", "node18", "nodejs", "sh", "zsh", "php8.2", "bash5."}) {
        EXPECT_TRUE(ProcessLocation::isInterpreterName(name)) << name;
    }
    // Near misses: "python3-config" fails on its hyphen, "nodex" on a letter, and "Python" because
    // this check is case-sensitive.
    for (auto name : {"", "py", "shell", "python3-config", "nodex", "Python"}) {
        EXPECT_FALSE(ProcessLocation::isInterpreterName(name)) << name;
    }
}

TEST(Locate, PicksAndDecides) {
    FakeProcessFacts facts;
    // 21 and 22 tie on purpose, so the order of the pids passed to pick has to settle it.
    facts.footprints = {{20, 100}, {21, 300}, {22, 300}};
    auto noApps = [](Pid) { return false; };
    EXPECT_EQ(Locate::pick({}, noApps, facts), std::nullopt);
    EXPECT_EQ(Locate::pick({20, 21, 22}, noApps, facts), 21)
        << "largest footprint, earlier on a tie";
    // 19 has no footprint entry and comes first, yet 20 wins with 100 against 0.
    EXPECT_EQ(Locate::pick({19, 20}, noApps, facts), 20) << "unreadable counts as 0";
    // 22 would lose the tie to 21 on order, so its win shows that being an app outranks footprint
    // and position.
    EXPECT_EQ(Locate::pick(
                  {20, 21, 22}, [](Pid pid) { return pid == 22; }, facts),
              22)
        << "a regular app first";

    // Facts are given for 21 alone. That makes it visible which pid decide settled on, because 20
    // has nothing to resolve.
    facts.argumentVectors[21] = {"node", "missing.js"};
    facts.workingDirectories[21] = "/srv/app";
    facts.executables[21] = "/usr/bin/node";
    // 21 is picked with 300 against 100. Its script missing.js is not found, so the interpreter
    // falls back to the working directory.
    EXPECT_EQ(Locate::decide({20, 21}, noApps, facts), Target::file("/srv/app"));
    EXPECT_EQ(Locate::decide({20}, noApps, facts), std::nullopt)
        << "gone: no argument vector, beep";
    EXPECT_EQ(Locate::decide({}, noApps, facts), std::nullopt);

    // No executable is set for 30, which forces the fallback to the argument vector.
    facts.argumentVectors[30] = {"/opt/tool/bin/tool"};
    EXPECT_EQ(ProcessLocation::target(facts, 30, noApps), Target::file("/opt/tool/bin/tool"))
        << "no executable path: the first argument";
    // An argument vector that is present but empty differs from a missing one: the process can be
    // read, but there is no first argument to fall back on, so the result is still nothing.
    facts.argumentVectors[31] = {};
    EXPECT_EQ(ProcessLocation::target(facts, 31, noApps), std::nullopt);
}

// Runs the same decision on the operating system's own facts, which the fakes above cannot vouch
// for. The expected path is made canonical so that a symbolic link in the build folder does not
// cause a mismatch.
TEST(Locate, ALiveHelperIsFoundOnDisk) {
    testing::HelperProcesses helpers;
    Pid pid = helpers.start({});
    auto facts = makeProcessFacts();
    // Not an interpreter and not an application: its executable, as the kernel names it.
    EXPECT_EQ(Locate::decide(
                  {pid}, [](Pid) { return false; }, *facts),
              Target::file(std::filesystem::canonical(PELLMARK_TEST_HELPER).string()));
}

}  // namespace
}  // namespace tarnwick
