#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "fake_tool_dir.h"
#include "proc_figures.h"
#include "testing/helper_processes.h"
#include "testing/program_run.h"

namespace tarnwick {
namespace {

using namespace testing;

// 45 tabs over 5 sites for Google Chrome; every browser asked for is noted in `calls`.
std::string fake_osascript(const std::filesystem::path& calls) {
    std::string answer = "45\\035";
    for (int i = 0; i < 45; ++i) {
        answer += (i == 0 ? std::string("Docs") : "Tab " + std::to_string(i)) +
                  "\\036https://www.site" + std::to_string(i % 5) + ".org/page" +
                  std::to_string(i) + "\\037";
    }
    return "app=$(printf '%s' \"$2\" | sed -n 's/.*tell application \"\\(.*\\)\".*/\\1/p')\n"
           "echo \"$app\" >> " +
           calls.string() +
           "\n"
           "[ \"$app\" = 'Google Chrome' ] && printf '" +
           answer +
           "'\n"
           "exit 0\n";
}

struct EngineRun {
    nlohmann::json document;
    std::string calls;  // browsers the fake osascript was asked about
};

// The engine sees only the helper `browser` of all the processes on this machine (a browser the
// developer runs would otherwise be read too), with healthy memory figures, so that the level
// rests on the load alone.
EngineRun run_engine(const std::vector<std::string>& namespace_prefix, std::int32_t browser,
                     const std::vector<std::string>& flags) {
    FakeToolDir tools;
    const auto calls = tools.file("calls");
    tools.add_script("osascript", fake_osascript(calls));
    std::vector<std::string> command = {TARNWICK_BINARY, "--json"};
    command.insert(command.end(), flags.begin(), flags.end());
    command = with_process_table(namespace_prefix, tools.path(), ProcFigures{}, {browser}, command);
    const std::string program = command.front();
    command.erase(command.begin());
    const testing::ProgramRun ran = testing::runProgram(program, command);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EngineRun run;
    run.document = nlohmann::json::parse(ran.out, nullptr, false);
    if (std::filesystem::exists(calls)) run.calls = read_file(calls);
    return run;
}

// The action whose label starts with `prefix`, or null.
nlohmann::json action_starting(const nlohmann::json& document, const std::string& prefix) {
    for (const auto& action : document["advice"]["actions"]) {
        if (action["label"].get<std::string>().rfind(prefix, 0) == 0) return action;
    }
    return nullptr;
}

// A process table of the test's own making, or the reason there can be none here.
std::vector<std::string> isolated_or_why(std::string& why) {
    auto prefix = private_mount_namespace();
    if (prefix.empty()) {
        why =
            "no private mount namespace here to show the engine a process table of its own "
            "(root, or user namespaces, are needed)";
    }
    return prefix;
}

TEST(TabReaderBinary, TabsOfARunningBrowserReachTheAdvice) {
    std::string why;
    const auto isolated = isolated_or_why(why);
    if (isolated.empty()) GTEST_SKIP() << why;
    testing::HelperProcesses helpers;
    const auto chrome = helpers.startAs("Google Chrome", {"Google Chrome"}, {{"ALLOC_MB", "400"}});
    ASSERT_EQ(chrome.ready.size(), 1u);

    ScopedEnv inherited("TARNWICK_READ_TABS", std::nullopt);
    const EngineRun plain = run_engine(isolated, chrome.pid(), {});
    EXPECT_EQ(plain.calls, "") << "tabs are read only when asked for";
    EXPECT_TRUE(
        action_starting(plain.document, "Close heavy Google Chrome tabs (45 open").is_null());

    const EngineRun with_tabs = run_engine(isolated, chrome.pid(), {"--tabs"});
    EXPECT_EQ(with_tabs.calls, "Google Chrome\n");
    const auto guide =
        action_starting(with_tabs.document, "Close heavy Google Chrome tabs (45 open, ~");
    ASSERT_FALSE(guide.is_null()) << with_tabs.document["advice"].dump(1);
    // The sample: one tab of each site first, in order.
    EXPECT_EQ(
        guide["detail"].get<std::string>().rfind(
            "Open: Docs (site0.org) \xC2\xB7 Tab 1 (site1.org) \xC2\xB7 Tab 2 (site2.org) \xC2\xB7 "
            "Tab 3 (site3.org) \xC2\xB7 Tab 4 (site4.org) \xC2\xB7 Tab 5 (site0.org) \xC2\xB7 ",
            0),
        0u)
        << guide.dump(1);
}

TEST(TabReaderBinary, AnInheritedVariableCountsOnlyWhenItIsExactlyOne) {
    std::string why;
    const auto isolated = isolated_or_why(why);
    if (isolated.empty()) GTEST_SKIP() << why;
    testing::HelperProcesses helpers;
    const auto chrome = helpers.startAs("Google Chrome", {"Google Chrome"}, {{"ALLOC_MB", "400"}});
    ASSERT_EQ(chrome.ready.size(), 1u);
    {
        ScopedEnv flag("TARNWICK_READ_TABS", "true");
        EXPECT_EQ(run_engine(isolated, chrome.pid(), {}).calls, "");
    }
    ScopedEnv flag("TARNWICK_READ_TABS", "1");
    EXPECT_EQ(run_engine(isolated, chrome.pid(), {}).calls, "Google Chrome\n");
}

}  // namespace
}  // namespace tarnwick
