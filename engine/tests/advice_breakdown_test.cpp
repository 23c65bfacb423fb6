/*
 * Checks how tab records are matched to browser groups and how classified processes become the
 * summary lines of the breakdown. The breakdown tests build processes by hand, turn them into a
 * snapshot and pass it through lines_for, which classifies before it formats, so a change in
 * grouping shows up here as well as one in wording. The expected texts fix order, rounding and
 * punctuation exactly.
 */
#include <gtest/gtest.h>

#include "advise/breakdown.h"
#include "advise/tabs_for_key.h"
#include "classify/classification.h"
#include "proc_builder.h"

namespace tarnwick {
namespace {

using testing::Proc;
using testing::quiet_env;
using testing::snapshot_of;

BrowserTabs tabs(const char* app, std::uint64_t count) { return BrowserTabs{app, {}, count}; }

// The table expects a match that ignores case and lets "Microsoft Edge" find the record "Microsoft
// Edge Beta". Keys with a bracketed profile get no record although Chrome has one, so its 14 tabs
// are not credited to a profile group.
TEST(TabsForKey, FindsTheBrowsersRecord) {
    const std::vector<BrowserTabs> records = {tabs("Safari", 3), tabs("Google Chrome", 14),
                                              tabs("brave browser", 7),
                                              tabs("Microsoft Edge Beta", 2)};
    struct Row {
        const char* key;
        const char* app;  // nullptr: no record
    };
    const Row rows[] = {
        {"Google Chrome", "Google Chrome"},
        {"Google Chrome [agent: runs/x]", nullptr},
        {"Google Chrome [one-off: T/puppeteer]", nullptr},
        {"Brave Browser", "brave browser"},
        {"Microsoft Edge", "Microsoft Edge Beta"},
        {"Safari", "Safari"},
        {"Chromium", nullptr},
        {"firefox-esr", nullptr},
        {"Slack", nullptr},
    };
    for (const auto& r : rows) {
        const auto* found = tabs_for_key(r.key, records);
        if (r.app) {
            ASSERT_NE(found, nullptr) << r.key;
            EXPECT_EQ(found->app, r.app) << r.key;
        } else {
            EXPECT_EQ(found, nullptr) << r.key;
        }
    }
    EXPECT_EQ(tabs_for_key("Google Chrome", {}), nullptr);
}

std::vector<std::string> lines_for(const Snapshot& s) {
    const auto c = classify(s, quiet_env());
    return breakdown(c.groups, s.browser_tabs);
}

// Chrome sums to 1100 + 18 * 100 + 6 * 70 = 3320 MB, shown as 3.2 GB; node to 1680 MB, shown as
// 1.6 GB, with its 120 and 60 MB workers counted but not named. Slack and the agent profile tie at
// 90 MB and keep the order in which they appear.
TEST(Breakdown, LinesForBrowsersRuntimesAndApps) {
    std::vector<ProcInfo> procs = {Proc(1, "Google Chrome", 1100)};
    for (int i = 0; i < 18; ++i)
        procs.push_back(Proc(100 + i, "Google Chrome Helper (Renderer)", 100));
    for (int i = 0; i < 6; ++i) procs.push_back(Proc(200 + i, "Google Chrome Helper (GPU)", 70));
    procs.push_back(Proc(300, "node", 900).cmd("node server.js"));
    procs.push_back(Proc(301, "node", 300).cmd("npm exec vite"));  // "npm exec" + vite -> vite
    procs.push_back(Proc(302, "node", 300).cmd("vite dev"));
    procs.push_back(Proc(303, "node", 120).cmd("npx -y @scope/mcp-server"));
    procs.push_back(Proc(304, "node", 60).cmd("node other.js"));
    procs.push_back(Proc(400, "Slack", 90));
    procs.push_back(Proc(500, "Code", 60));
    procs.push_back(Proc(501, "Code", 40));
    procs.push_back(
        Proc(600, "Google Chrome", 90).cmd("chrome --user-data-dir=/home/me/.agent/runs/x"));
    const auto s = snapshot_of(procs, {tabs("Google Chrome", 14)});
    EXPECT_EQ(lines_for(s), (std::vector<std::string>{
                                "Google Chrome: 3.2 GB (25 procs, 14 tabs, 18 renderers)",
                                "node: 1.6 GB · server 900 MB, vite 300 MB, vite dev 300 MB",
                                "Code: 100 MB (2 procs)",
                                "Slack: 90 MB (1 proc)",
                                "Google Chrome [agent: runs/x]: 90 MB (1 proc)",
                            }));
}

// H, at 79 MB, falls below the floor of 80; the lone H further down shows that the floor removes
// it, not the cap of six lines.
TEST(Breakdown, FloorAndSixLines) {
    const auto s = snapshot_of({
        Proc(1, "A", 500),
        Proc(2, "B", 400),
        Proc(3, "C", 300),
        Proc(4, "D", 200),
        Proc(5, "E", 100),
        Proc(6, "F", 80),
        Proc(7, "G", 80),
        Proc(8, "H", 79),
    });
    const auto lines = lines_for(s);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[5], "F: 80 MB (1 proc)");  // G is as heavy, but formed later
    EXPECT_TRUE(lines_for(snapshot_of({Proc(1, "H", 79)})).empty());
    EXPECT_TRUE(lines_for(snapshot_of({})).empty());
}

}  // namespace
}  // namespace tarnwick
