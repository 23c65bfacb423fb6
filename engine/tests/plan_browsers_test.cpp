/*
 * Pins what the planner advises about browsers: guides for closing heavy tabs, the quit as a last
 * resort, and the handling of automation profiles. Each test builds a snapshot from processes and,
 * where needed, a tab list, runs it through plan at a chosen level and compares labels, details,
 * pids and auto_safe. A guide carries no pids because the user does the closing, while a quit or
 * close action names the processes it would end. The sizes and counts of the fixtures reappear in
 * the expected texts, so changing one means changing the other.
 */
#include <gtest/gtest.h>

#include "plan_helpers.h"

namespace tarnwick {
namespace {

using testing::labels;
using testing::plan;
using testing::Proc;
using testing::snapshot_of;

// A Chrome of `mb` MB: the main process and four renderers.
std::vector<ProcInfo> chrome(std::uint64_t mb) {
    // The main process takes what the four renderers of 100 MB leave, so the total is exactly
    // `mb`. The subtraction is unsigned, so `mb` must be at least 400; the smallest used here is
    // 699, which gives a main process of 299 MB.
    std::vector<ProcInfo> procs = {Proc(1, "Google Chrome", mb - 400)};
    for (int i = 0; i < 4; ++i)
        procs.push_back(Proc(10 + i, "Google Chrome Helper (Renderer)", 100));
    return procs;
}

// The count is independent of the entries: a browser can report 45 tabs with none listed. Labels
// use the count, and the "Open:" text uses the entries.
BrowserTabs chrome_tabs(std::uint64_t count, std::vector<TabEntry> entries = {}) {
    return BrowserTabs{"Google Chrome", std::move(entries), count};
}

TEST(PlanAtOk, OnlyHeavyTabHints) {
    struct Row {
        std::uint64_t mb;
        std::uint64_t tab_count;
        std::vector<std::string> labels;
    };
    // At Ok the hint needs 30 open tabs, as 29 give nothing. The 699 MB row has a main process of
    // only 299 MB, the size that is too small on its own below, so the whole browser is what gets
    // measured. Sizes are printed in units of 1024: 2048 MB is 2.0 GB, while 699 stays in MB.
    const Row rows[] = {
        {2048, 45, {"Close heavy Google Chrome tabs (45 open, ~2.0 GB)"}},
        {2048, 30, {"Close heavy Google Chrome tabs (30 open, ~2.0 GB)"}},
        {2048, 29, {}},
        {299 + 400, 45, {"Close heavy Google Chrome tabs (45 open, ~699 MB)"}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(labels(plan(snapshot_of(chrome(r.mb), {chrome_tabs(r.tab_count)}), Level::Ok)),
                  r.labels)
            << r.mb;
    }
    // 299 MB in all: no hint.
    const auto small = snapshot_of({Proc(1, "Google Chrome", 299)}, {chrome_tabs(45)});
    EXPECT_TRUE(plan(small, Level::Ok).empty());
    // Nothing else is offered at Ok, however heavy.
    EXPECT_TRUE(plan(snapshot_of({Proc(1, "Slack", 5000), Proc(2, "node", 900).ppid(1)}), Level::Ok)
                    .empty());
}

TEST(PlanBrowsers, EverydayBrowser) {
    // Four known tabs are too few for a closing hint at Warn, so only the quit is left. The case
    // with five tabs further down gets both.
    const auto few_tabs = plan(snapshot_of(chrome(1536), {chrome_tabs(4)}), Level::Warn);
    EXPECT_EQ(labels(few_tabs),
              (std::vector<std::string>{"Quit Google Chrome completely (~1.5 GB)"}));
    EXPECT_EQ(few_tabs[0].detail,
              std::optional<std::string>(
                  "Last resort: kills all 5 processes. Prefer closing tabs first."));
    EXPECT_EQ(few_tabs[0].pids, (std::vector<std::int32_t>{1, 10, 11, 12, 13}));
    EXPECT_FALSE(few_tabs[0].auto_safe);

    // Without a tab list the renderer processes stand in for tabs, so the label says "~4 tab
    // processes" and the detail gives their sizes with no titles.
    const auto unread = plan(snapshot_of(chrome(1536)), Level::Critical);
    ASSERT_EQ(unread.size(), 2u);
    EXPECT_EQ(unread[0].label, "Close heavy Google Chrome tabs (~4 tab processes, ~1.5 GB)");
    EXPECT_EQ(unread[0].kind, ActionKind::Guide);
    EXPECT_TRUE(unread[0].pids.empty());
    // This is the whole browser, 1136 MB plus 4 × 100 MB, and not just the share of its tabs.
    EXPECT_EQ(unread[0].reclaim_mb, 1536u);
    EXPECT_EQ(
        unread[0].detail,
        std::optional<std::string>(
            "Its 4 heaviest tabs use 100 MB, 100 MB, 100 MB, 100 MB. Press Shift+Esc in "
            "Google Chrome to open its Task Manager, sort by Memory and close the heavy tabs."));
    EXPECT_EQ(unread[1].label, "Quit Google Chrome completely (~1.5 GB)");

    const auto many = plan(snapshot_of(chrome(1536), {chrome_tabs(5)}), Level::Warn);
    EXPECT_EQ(labels(many),
              (std::vector<std::string>{"Close heavy Google Chrome tabs (5 open, ~1.5 GB)",
                                        "Quit Google Chrome completely (~1.5 GB)"}));
    // At 99 MB the browser is too small even for the quit.
    EXPECT_TRUE(plan(snapshot_of({Proc(1, "Google Chrome", 99)}), Level::Warn).empty());
}

TEST(PlanBrowsers, TabListRecipe) {
    std::vector<ProcInfo> procs = {Proc(1, "Google Chrome", 400)};
    // Deliberately unsorted, so the expected text proves the sorting: of seven renderers the five
    // largest are printed, from 300 down to 80 MB.
    const std::uint64_t renderer_mb[] = {50, 300, 120, 90, 200, 80, 60};
    for (int i = 0; i < 7; ++i)
        procs.push_back(Proc(10 + i, "Google Chrome Helper (Renderer)", renderer_mb[i]));
    // The heaviest process of all is missing from the expected list, because there are enough
    // plain renderers without it. It still counts in the total: 400 + 900 + 900 = 2200 MB, printed
    // as 2.1 GB.
    procs.push_back(Proc(30, "Google Chrome Helper (Renderer Extension)", 900));
    // An entry prints as title and host, or as whichever of the two it has. Ten entries are given
    // and eight are printed, so Tab 5 and Tab 6 are cut.
    std::vector<TabEntry> entries = {
        {"Inbox", "mail.example.com"}, {"", "news.example.org"}, {"Notes", ""}};
    for (int i = 0; i < 7; ++i)
        entries.push_back({"Tab " + std::to_string(i), "s" + std::to_string(i) + ".dev"});
    const auto actions = plan(snapshot_of(procs, {chrome_tabs(40, entries)}), Level::Warn);
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions[0].label, "Close heavy Google Chrome tabs (40 open, ~2.1 GB)");
    EXPECT_EQ(
        actions[0].detail,
        std::optional<std::string>(
            "Open: Inbox (mail.example.com) · news.example.org · Notes · Tab 0 (s0.dev) · Tab 1 "
            "(s1.dev) · "
            "Tab 2 (s2.dev) · Tab 3 (s3.dev) · Tab 4 (s4.dev)\n"
            "Heaviest tab processes: 300 MB, 200 MB, 120 MB, 90 MB, 80 MB\n"
            "In Brave/Chrome: Shift+Esc opens Task Manager. Sort by Memory, kill the heavy tabs."));

    // Fewer than three plain renderers: the extension renderers count too. No entries, no "Open:".
    const auto linux_chrome = snapshot_of(
        {Proc(1, "chrome", 400).exe("chrome"), Proc(2, "chrome", 150).exe("chrome").renderer(),
         Proc(3, "chrome", 250).exe("chrome").renderer().extension()},
        {chrome_tabs(12)});
    // The extension renderer comes first in the text because the list is ordered by size, 250 MB
    // before 150 MB. The processes are called chrome and the tab list says Google Chrome, yet the
    // two are matched.
    const auto few = plan(linux_chrome, Level::Warn);
    EXPECT_EQ(
        few[0].detail,
        std::optional<std::string>(
            "Heaviest tab processes: 250 MB, 150 MB\n"
            "In Brave/Chrome: Shift+Esc opens Task Manager. Sort by Memory, kill the heavy tabs."));
}

TEST(PlanBrowsers, OneOffProfiles) {
    const char* dir = "--user-data-dir=/tmp/puppeteer_dev_profile-abc";
    // The main process always has the headless flag. The first parameter drops it from the
    // renderer only, and the second sets the parent that decides whether the owner is gone.
    auto one_off = [&](bool renderer_headless, std::int32_t main_ppid) {
        return snapshot_of({
            Proc(40, "chrome", 300)
                .ppid(main_ppid)
                .cmd(std::string("chrome ") + dir + " --headless"),
            Proc(41, "chrome", 200)
                .ppid(40)
                .cmd(std::string("chrome --type=renderer ") + dir +
                     (renderer_headless ? " --headless" : "")),
        });
    };
    // Parent 1 means the owner has exited and the process was adopted. Together with the headless
    // flag on both processes, that makes the action auto_safe.
    const auto safe = plan(one_off(true, 1), Level::Warn);
    ASSERT_EQ(safe.size(), 1u);
    EXPECT_EQ(safe[0].label,
              "Close one-off browser profile puppeteer_dev_profile-abc (2 procs, ~500 MB)");
    EXPECT_EQ(safe[0].detail,
              std::optional<std::string>(
                  "Headless automation instance with no kept profile set. Its owner usually exited "
                  "without closing it; closing it loses only that run."));
    EXPECT_EQ(safe[0].pids, (std::vector<std::int32_t>{40, 41}));
    EXPECT_TRUE(safe[0].auto_safe);

    EXPECT_FALSE(plan(one_off(true, 77), Level::Warn)[0].auto_safe);  // its owner still runs

    // One process without the flag is enough to call the whole instance windowed, which takes
    // auto_safe away even though the owner is gone. The kept names are repeated in the detail.
    const auto windowed = plan(one_off(false, 1), Level::Warn, {"work", "play"});
    EXPECT_FALSE(windowed[0].auto_safe);
    EXPECT_EQ(windowed[0].detail,
              std::optional<std::string>(
                  "Windowed automation instance outside TARNWICK_KEEP_PROFILES (work,play). Its "
                  "owner usually exited without closing it; closing it loses only that run."));

    // Adopted by the user's service manager counts as adopted.
    auto by_manager = one_off(true, 900);
    // Parent 900 alone would look like an owner still running, as 77 did above; the flag overrides
    // that.
    by_manager.processes[0].adopted = true;
    EXPECT_TRUE(plan(by_manager, Level::Warn)[0].auto_safe);
}

TEST(PlanBrowsers, AutomationProfiles) {
    const auto s = snapshot_of({
        Proc(50, "chrome", 300).cmd("chrome --user-data-dir=/home/me/.agent/profiles/work"),
        Proc(51, "chrome", 100)
            .renderer()
            .cmd("chrome --type=renderer --user-data-dir=/home/me/.agent/profiles/work"),
        Proc(60, "chrome", 150).cmd("chrome --user-data-dir=/home/me/.agent/profiles/run-9"),
    });
    // Only "work" is on the kept list, and it is labelled by its bare name, while the other
    // profile is shown with its parent folder. The first adds up to 300 + 100 MB with one
    // renderer; the second is a lone main process, hence "~0 tab processes". Neither lies under
    // /tmp, and both get a guide instead of a close action.
    const auto actions = plan(s, Level::Critical, {"work"});
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].label,
              "Close tabs in automation profile work (~1 tab processes, ~400 MB)");
    EXPECT_EQ(actions[0].detail,
              std::optional<std::string>(
                  "Kept profile used by agents. Close tabs no running agent needs. The tab list "
                  "above covers only your everyday browser."));
    EXPECT_EQ(actions[0].kind, ActionKind::Guide);
    EXPECT_TRUE(actions[0].pids.empty());
    EXPECT_EQ(actions[1].label,
              "Close tabs in automation profile profiles/run-9 (~0 tab processes, ~150 MB)");
    EXPECT_EQ(actions[1].detail,
              std::optional<std::string>(
                  "Automation browser with its own lasting profile and open windows. It may be "
                  "a browser you use, so Pellmark never closes it for you. Close tabs inside "
                  "it, or keep it in Settings."));
    EXPECT_FALSE(actions[1].auto_safe);
}

}  // namespace
}  // namespace tarnwick
