#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine_run.h"
#include "fake_tool_dir.h"

namespace tarnwick {
namespace {

using namespace testing;
using std::chrono::milliseconds;

// A helper process started under a browser's name that holds `mb` of private memory.
class NamedHelper {
public:
    NamedHelper(const TempDir& dir, const std::string& name, int mb)
        : ready_(dir.path() / (name + ".ready")) {
        const auto link = dir.path() / name;
        std::filesystem::create_symlink(PELLMARK_TEST_HELPER, link);
        ScopedEnv alloc("PELLMARK_HELPER_ALLOC_MB", std::to_string(mb));
        ScopedEnv ready("PELLMARK_HELPER_READY", ready_.string());
        child_ = std::make_unique<ChildProcess>(std::vector<std::string>{link.string()}, "/dev/null", "/dev/null");
    }
    bool wait_ready() const {
        return eventually([&] { return !read_file(ready_).empty(); });
    }

private:
    std::filesystem::path ready_;
    std::unique_ptr<ChildProcess> child_;
};

// 45 tabs over 5 sites for Google Chrome; every browser asked for is noted in `calls`.
std::string fake_osascript(const std::filesystem::path& calls) {
    std::string answer = "45\\035";
    for (int i = 0; i < 45; ++i) {
        answer += (i == 0 ? std::string("Docs") : "Tab " + std::to_string(i)) + "\\036https://www.site" +
                  std::to_string(i % 5) + ".org/page" + std::to_string(i) + "\\037";
    }
    return "app=$(printf '%s' \"$2\" | sed -n 's/.*tell application \"\\(.*\\)\".*/\\1/p')\n"
           "echo \"$app\" >> " + calls.string() + "\n"
           "[ \"$app\" = 'Google Chrome' ] && printf '" + answer + "'\n"
           "exit 0\n";
}

struct EngineRun {
    nlohmann::json document;
    std::string calls;  // browsers the fake osascript was asked about
};

EngineRun run_engine(const std::vector<std::string>& flags) {
    FakeToolDir tools;
    const auto calls = tools.file("calls");
    tools.add_script("osascript", fake_osascript(calls));
    std::vector<std::string> command = {TARNWICK_BINARY, "--json"};
    command.insert(command.end(), flags.begin(), flags.end());
    // Healthy memory figures where the machine allows, so that the level rests on the load alone.
    if (can_fake_proc_files()) command = with_proc_figures(tools.path(), ProcFigures{}, command);
    const auto out = tools.file("stdout");
    ChildProcess engine(command, out, tools.file("stderr"));
    const auto status = engine.wait(milliseconds(60'000));
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << read_file(tools.file("stderr"));
    EngineRun run;
    run.document = nlohmann::json::parse(read_file(out), nullptr, false);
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

TEST(TabReaderBinary, TabsOfARunningBrowserReachTheAdvice) {
    TempDir dir;
    NamedHelper chrome(dir, "Google Chrome", 400);
    ASSERT_TRUE(chrome.wait_ready());

    ScopedEnv inherited("TARNWICK_READ_TABS", std::nullopt);
    const EngineRun plain = run_engine({});
    EXPECT_EQ(plain.calls, "") << "tabs are read only when asked for";
    EXPECT_TRUE(action_starting(plain.document, "Close heavy Google Chrome tabs (45 open").is_null());

    const EngineRun with_tabs = run_engine({"--tabs"});
    EXPECT_EQ(with_tabs.calls, "Google Chrome\n");
    const auto guide = action_starting(with_tabs.document, "Close heavy Google Chrome tabs (45 open, ~");
    ASSERT_FALSE(guide.is_null()) << with_tabs.document["advice"].dump(1);
    // The sample: one tab of each site first, in order.
    EXPECT_EQ(guide["detail"].get<std::string>().rfind(
                  "Open: Docs (site0.org) \xC2\xB7 Tab 1 (site1.org) \xC2\xB7 Tab 2 (site2.org) \xC2\xB7 "
                  "Tab 3 (site3.org) \xC2\xB7 Tab 4 (site4.org) \xC2\xB7 Tab 5 (site0.org) \xC2\xB7 ",
                  0),
              0u)
        << guide.dump(1);
}

TEST(TabReaderBinary, AnInheritedVariableCountsOnlyWhenItIsExactlyOne) {
    TempDir dir;
    NamedHelper chrome(dir, "Google Chrome", 400);
    ASSERT_TRUE(chrome.wait_ready());
    {
        ScopedEnv flag("TARNWICK_READ_TABS", "true");
        EXPECT_EQ(run_engine({}).calls, "");
    }
    ScopedEnv flag("TARNWICK_READ_TABS", "1");
    EXPECT_EQ(run_engine({}).calls, "Google Chrome\n");
}

}  // namespace
}  // namespace tarnwick
