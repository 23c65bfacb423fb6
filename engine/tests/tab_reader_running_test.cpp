#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collect/tab_reader.h"
#include "collect/tab_script.h"
#include "fake_tool_dir.h"
#include "testing/eventually.h"

namespace tarnwick {
namespace {

using namespace testing;
using std::chrono::milliseconds;

// The names of the browsers that count as running with these process names.
std::vector<std::string> running(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const KnownBrowser& b : known_browsers()) {
        if (browser_running(b, names)) out.emplace_back(b.app);
    }
    return out;
}

TEST(TabReader, WhichBrowsersRun) {
    struct Row {
        std::vector<std::string> names;
        std::vector<std::string> running;
    };
    const std::vector<Row> rows = {
        {{}, {}},
        {{"Google Chrome Helper (Renderer)"}, {"Google Chrome"}},
        {{"chrome"}, {"Google Chrome"}},
        {{"chrome beta"}, {}},
        {{"Chromium"}, {"Chromium"}},
        {{"Safari"}, {"Safari"}},
        {{"Safari Web Content"}, {"Safari"}},
        {{"safaridriver"}, {}},
        {{"Brave Browser Helper"}, {"Brave Browser"}},
        {{"Microsoft Edge"}, {"Microsoft Edge"}},
        {{"knowledge-agent"}, {"Microsoft Edge"}},
        {{"search"}, {"Arc"}},
        {{"media-server"}, {"Dia"}},
        {{"bash", "Google Chrome", "Safari", "Dia"}, {"Google Chrome", "Safari", "Dia"}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(running(r.names), r.running) << (r.names.empty() ? "(none)" : r.names.front());
    }
}

// A fake osascript that answers per browser and notes each browser it was asked about.
std::string fake_osascript(const std::filesystem::path& calls,
                           const std::filesystem::path& last_script) {
    return "app=$(printf '%s' \"$2\" | sed -n 's/.*tell application \"\\(.*\\)\".*/\\1/p')\n"
           "echo \"$app\" >> " +
           calls.string() +
           "\n"
           "printf '%s' \"$2\" > " +
           last_script.string() +
           "\n"
           "case \"$app\" in\n"
           "  'Brave Browser') printf "
           "'3\\035Docs\\036https://docs.rs/x\\037\\037\\036https://www.b.com\\037\\n' ;;\n"
           "  'Google Chrome') printf '  12\\n' ;;\n"
           "  'Microsoft Edge') printf '5\\035T\\036\\037'; exit 1 ;;\n"
           "  'Safari') printf '0\\035' ;;\n"
           "  'Arc') exec sleep 1000 ;;\n"
           "  'Dia') printf '\\377\\035A\\377b\\036\\037' ;;\n"
           "esac\n";
}

TEST(TabReader, ReadsEachRunningBrowserAndSkipsTheOnesThatFail) {
    FakeToolDir tools;
    const auto calls = tools.file("calls");
    const auto last_script = tools.file("last-script");
    tools.add_script("osascript", fake_osascript(calls, last_script));
    const std::vector<std::string> names = {
        "Dia", "Arc", "Safari", "Microsoft Edge", "bash", "Google Chrome", "Brave Browser"};
    const auto tabs =
        read_running_browser_tabs(names, ChildLimits{milliseconds(10), milliseconds(500)});

    EXPECT_EQ(read_file(calls), "Brave Browser\nGoogle Chrome\nMicrosoft Edge\nSafari\nArc\nDia\n");
    EXPECT_EQ(read_file(last_script), tab_script("Dia"));
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(tabs[0].app, "Brave Browser");
    EXPECT_EQ(tabs[0].count, 3u);
    EXPECT_EQ(tabs[0].tabs, (std::vector<TabEntry>{{"Docs", "docs.rs"}, {"b.com", "b.com"}}));
    EXPECT_EQ(tabs[1].app, "Google Chrome");
    EXPECT_EQ(tabs[1].count, 12u);
    EXPECT_TRUE(tabs[1].tabs.empty());
    // Bytes that are not UTF-8 are replaced, and the unreadable count falls back to the entries.
    EXPECT_EQ(tabs[2].app, "Dia");
    EXPECT_EQ(tabs[2].count, 1u);
    EXPECT_EQ(tabs[2].tabs, (std::vector<TabEntry>{{"A\xEF\xBF\xBD"
                                                    "b",
                                                    ""}}));
    EXPECT_TRUE(eventually([] { return child_states().empty(); }));
}

TEST(TabReader, ReadsNothingUnlessTheVariableIsExactlyOne) {
    FakeToolDir tools;
    const auto calls = tools.file("calls");
    tools.add_script("osascript", fake_osascript(calls, tools.file("last-script")));
    const std::vector<std::string> names = {"Google Chrome"};
    for (const std::optional<std::string>& value :
         {std::optional<std::string>{}, std::optional<std::string>{"true"},
          std::optional<std::string>{"1 "}, std::optional<std::string>{""}}) {
        ScopedEnv flag("TARNWICK_READ_TABS", value);
        EXPECT_TRUE(read_browser_tabs(names).empty()) << value.value_or("(unset)");
    }
    EXPECT_FALSE(std::filesystem::exists(calls));

    ScopedEnv flag("TARNWICK_READ_TABS", "1");
    const auto tabs = read_browser_tabs(names);
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0].count, 12u);
}

TEST(TabReader, NoOsascriptReadsNothing) {
    testing::TempFolder empty;
    ScopedEnv path("PATH", empty.path().string());
    EXPECT_TRUE(read_running_browser_tabs({"Google Chrome", "Safari"}, ChildLimits{}).empty());
}

}  // namespace
}  // namespace tarnwick
