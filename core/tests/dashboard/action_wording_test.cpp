/*
 * Pins down the wording the dashboard gives to suggested actions: how sizes print, which group an
 * action lands in, which consumer it refers to, and what the user reads before something is
 * closed. Tables of inputs and expected results feed one call per test, and the label or row name
 * is added to the failure output. Much hangs on the label text: its opening words choose the group
 * and the copy, and what is left after stripping becomes the title that the confirmation also
 * shows. Pids, when present, decide the match and the process counts.
 */
#include <gtest/gtest.h>

#include "dashboard/action_wording.h"
#include "dashboard/process_end_request.h"
#include "dashboard/size_format.h"
#include "tests/support/consumer_fixture.h"

namespace tarnwick {
namespace {

using testing::action;
using testing::consumer;

TEST(SizeFormat, FmtMB) {
    // The unit is chosen from the raw value, before rounding: 1023.6 is below 1024 and prints as
    // "1024 MB", while 1024 itself becomes "1.0 GB". Halves round away from zero (2.5 to 3, -2.5
    // to -3), and -0.4 must not print as "-0". 1e6 / 1024 is 976.5625, hence 976.6.
    const std::vector<std::pair<double, std::string>> rows = {
        {0, "0 MB"},         {0.5, "1 MB"},    {2.5, "3 MB"},     {1023.4, "1023 MB"},
        {1023.6, "1024 MB"}, {1024, "1.0 GB"}, {1536, "1.5 GB"},  {2048, "2.0 GB"},
        {-0.4, "0 MB"},      {-2.5, "-3 MB"},  {1e6, "976.6 GB"},
    };
    for (const auto& [mb, text] : rows) EXPECT_EQ(fmtMB(mb), text) << mb;
    // The largest sizes still print whole: no cut-off digits, no overflow.
    const std::string largest = fmtMB(1e308);
    // 1e308 / 1024 is 9.765625e304, which takes over 300 digits, so a short fixed buffer would cut
    // it off.
    EXPECT_EQ(largest.substr(0, 8), "97656250");
    EXPECT_EQ(largest.substr(largest.size() - 5), ".0 GB");
    EXPECT_EQ(fmtMB(-1e308).substr(0, 1), "-");
}

TEST(ActionWording, Groups) {
    // Without pids, or with kind "guide", an action goes by hand whatever its label says.
    // Otherwise the opening words decide, and "Stop" must be a whole word, which keeps "Stopwatch"
    // out of the safe group.
    const std::vector<std::pair<EngineAction, ActionGroup>> rows = {
        {action("Close one-off browser profile x", {1}), ActionGroup::safe},
        {action("Close one-offs", {1}), ActionGroup::safe},
        {action("Stop node worker", {1}), ActionGroup::safe},
        {action("Stopwatch", {1}), ActionGroup::yourCall},
        {action("Quit Slack", {1}), ActionGroup::yourCall},
        {action("Close detached node", {1}), ActionGroup::yourCall},
        {action("Stop node worker", {}), ActionGroup::byHand},
        {action("Quit Slack", {1}, 0, "guide"), ActionGroup::byHand},
        {action("Close heavy tabs in Chrome", {}, 0, "guide"), ActionGroup::byHand},
        {action("Quit Slack", {1}, 0, "quit"), ActionGroup::yourCall},
    };
    for (const auto& [a, group] : rows) EXPECT_EQ(actionGroup(a), group) << a.label;
    // Clearing auto_safe does not demote the action: the group follows from pids, kind and label.
    EngineAction notSafe = action("Stop node worker", {1});
    notSafe.auto_safe = false;
    EXPECT_EQ(actionGroup(notSafe), ActionGroup::safe);

    EXPECT_EQ(groupTitle(ActionGroup::safe), "Safe to close");
    EXPECT_EQ(groupTitle(ActionGroup::yourCall), "Your call");
    EXPECT_EQ(groupTitle(ActionGroup::byHand), "By hand");
    EXPECT_EQ(groupCaption(ActionGroup::byHand), "Close tabs inside the browser itself.");
}

TEST(ActionWording, FreeUpSummary) {
    EXPECT_EQ(freeUpSummary({}), "Nothing is safe to close without asking you first.");
    EXPECT_EQ(freeUpSummary({action("Quit Slack", {1}, 900), action("Stop x", {2}, 0)}),
              "Nothing is safe to close without asking you first.");
    // Sizes of safe actions are summed and the rest left out: 1000 + 536 = 1536 MB gives 1.5 GB,
    // without Slack's 900. A safe total of zero yields the same sentence as no safe action, as the
    // case above shows.
    EXPECT_EQ(freeUpSummary({action("Stop x", {2}, 1000),
                             action("Close one-off browser profile y", {3}, 536),
                             action("Quit Slack", {1}, 900)}),
              "Closing everything marked safe gives back about 1.5 GB.");
    // Two of these do not fit in a signed 64-bit sum, whose overflow is undefined, so the total
    // has to be formed in a wider type such as double.
    const std::int64_t huge = INT64_MAX;
    EXPECT_NE(freeUpSummary({action("Stop a", {1}, huge), action("Stop b", {2}, huge)}).find("GB"),
              std::string::npos);
}

TEST(ActionWording, Target) {
    const std::vector<EngineConsumer> consumers = {
        consumer("Google Chrome", "browser", 1, {1, 2, 3}, "Default"),
        consumer("Google Chrome", "one_off_profile", 1, {4, 5}, "puppeteer_x"),
        consumer("Slack", "app", 1, {6, 7}),
        consumer("Slack Helper", "app", 1, {8}),
    };
    struct Row {
        const char* name;
        EngineAction a;
        std::vector<EngineConsumer> consumers;
        // Index into consumers of the expected match; empty when nothing should match.
        std::optional<std::size_t> target;
    };
    // With pids, the largest overlap wins: {3, 4, 5} shares one pid with index 0 and two with
    // index 1. Equal overlaps keep the earlier consumer. Without pids the label is searched, and a
    // profile name settles it even where two consumers are both called Google Chrome.
    const std::vector<Row> rows = {
        {"most shared pids", action("x", {3, 4, 5}), consumers, 1},
        {"ties go to the earlier consumer", action("x", {2, 3, 6, 7}), consumers, 0},
        {"duplicate pids count once", action("x", {6, 6, 6, 8}), consumers, 2},
        {"no shared pid", action("x", {99}), consumers, std::nullopt},
        {"no consumers", action("x", {1}), {}, std::nullopt},
        {"label names a profile", action("Close tabs in automation profile puppeteer_x", {}),
         consumers, 1},
        {"label names an app", action("Close heavy tabs in Slack", {}), consumers, 2},
        {"profile wins over names", action("Google Chrome profile Default", {}), consumers, 0},
        {"nothing named", action("Close heavy tabs in Firefox", {}), consumers, std::nullopt},
    };
    for (const auto& row : rows) {
        const auto got = target(row.a, row.consumers);
        if (!row.target) {
            EXPECT_FALSE(got) << row.name;
        } else {
            // An empty optional compares unequal to a plain consumer, so a missing match fails
            // here without being dereferenced.
            EXPECT_EQ(got, row.consumers[*row.target]) << row.name;
        }
    }
    // The action's own pids come first, the target's are the fallback, and with neither the result
    // is empty.
    EXPECT_EQ(hoverPids(action("x", {9}), consumers[0]), std::vector<std::int32_t>{9});
    EXPECT_EQ(hoverPids(action("x", {}), consumers[0]), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_TRUE(hoverPids(action("x", {}), std::nullopt).empty());
}

TEST(ActionWording, Copy) {
    const auto chrome = consumer("Google Chrome", "browser", 1, {1}, "Default");
    const auto brave = consumer("Brave Browser", "one_off_profile", 1, {1}, "tmp-1");
    const auto node = consumer("node", "app", 1, {1});
    struct Row {
        const char* name;
        EngineAction a;
        std::optional<EngineConsumer> target;
        ActionCopy copy;
    };
    // The title is the label without its known opening words and its last parenthesised remark,
    // then trimmed of spaces and parentheses at both ends. "(node) (12 min)" thus becomes "(node)"
    // and then "node", while "Foo (bar) (baz)" ends as "Foo (bar". A target's display name
    // replaces that text for one-offs and tabs, but not for "Stop".
    const std::vector<Row> rows = {
        {"one-off with target",
         action("Close one-off browser profile tmp-1 (Brave Browser)", {1, 2}),
         brave,
         {"Brave \u00B7 tmp-1", "Leftover browser, 2 processes"}},
        {"one-off without target",
         action("Close one-off browser profile tmp-1 (Brave Browser)", {1}),
         std::nullopt,
         {"tmp-1", "Leftover browser, 1 process"}},
        {"detached",
         action("Close detached (node) (12 min)", {1, 2, 3}),
         std::nullopt,
         {"node", "Parent exited, 3 processes"}},
        {"stop",
         action("Stop  vite dev server  (idle)", {4}),
         node,
         {"vite dev server", "Background worker, 1 process"}},
        {"duplicate",
         action("Quit duplicate Slack (older copy)", {5}),
         std::nullopt,
         {"Slack", "Older copy still running, 1 process"}},
        {"quit", action("Quit Slack (3 windows)", {5, 6}), std::nullopt, {"Slack", "2 processes"}},
        {"quit completely",
         action("Quit Claude completely (idle 3 h)", {5}),
         std::nullopt,
         {"Claude", "1 process"}},
        {"quit an agent",
         action("Quit claude", {5}, 0, std::nullopt, "An AI coding tool that may be working"),
         std::nullopt,
         {"claude", "AI coding tool, probably in use"}},
        {"head cut at the last remark, then trimmed of parentheses",
         action("Quit Foo (bar) (baz)", {5}),
         std::nullopt,
         {"Foo (bar", "1 process"}},
        {"automation tabs with target",
         action("Close tabs in automation profile tmp-1 (3 tabs)", {}),
         brave,
         {"Tabs in Brave \u00B7 tmp-1", "Agent profile, never quit it"}},
        {"automation tabs without target",
         action("Close tabs in automation profile x", {}),
         std::nullopt,
         {"Tabs in agent browser", "Agent profile, never quit it"}},
        {"heavy tabs with profile target",
         action("Close heavy tabs in Google Chrome (41 tabs)", {}),
         chrome,
         {"Tabs in Google Chrome \u00B7 Default", "Shift+Esc opens Google Chrome's task manager"}},
        {"heavy tabs with plain target",
         action("Close heavy tabs", {}),
         node,
         {"Tabs in Node.js tools", "Shift+Esc opens Node.js tools's task manager"}},
        {"heavy tabs without target",
         action("Close heavy tabs", {}),
         std::nullopt,
         {"Tabs in your browser", "Shift+Esc opens the browser's task manager"}},
        {"anything else",
         action("Restart your Mac (uptime 40 days)", {}),
         node,
         {"Restart your Mac", std::nullopt}},
        {"label without a remark",
         action("Empty the trash", {}),
         std::nullopt,
         {"Empty the trash", std::nullopt}},
    };
    // Longer openings must be recognised before shorter ones: treated as a plain "Quit", the
    // duplicate row would be titled "duplicate Slack".
    for (const auto& row : rows) EXPECT_EQ(ActionCopy(row.a, row.target), row.copy) << row.name;
}

TEST(ActionWording, CloseConfirmation) {
    const auto one = action("Quit Slack (3 windows)", {977}, 640);
    EXPECT_EQ(closeConfirmTitle(one), "Close Slack?");
    EXPECT_EQ(closeConfirmMessage(one),
              "Asks 1 process to quit and gives back about 640 MB. Force quit skips their cleanup. "
              "Closing apps this "
              "way may cause unexpected behaviour.");
    const auto two = action("Close one-off browser profile tmp-1 (Brave Browser)", {1, 2}, 2048);
    EXPECT_EQ(closeConfirmTitle(two), "Close tmp-1?");
    // These 62 characters reach just past the size, enough to check the plural and the GB unit.
    EXPECT_EQ(closeConfirmMessage(two).substr(0, 62),
              "Asks 2 processes to quit and gives back about 2.0 GB. Force qu");
}

TEST(ProcessEndRequest, Titles) {
    const ProcessRow node{812, 1, 100, 0, "01:00", "/usr/bin/node", "node"};
    const ProcessRow helper{813, 812, 50, 0, "01:00", "helper", "helper"};
    // The flag selects the tabs wording, which has no singular form. Without it, exactly one row
    // is named with its pid, and other counts, zero included, give the number and the consumer's
    // name.
    const std::vector<std::pair<ProcessEndRequest, std::string>> rows = {
        {{{node, helper, helper}, "Google Chrome", true},
         "End the 3 heaviest tabs in \"Google Chrome\"?"},
        {{{node}, "Google Chrome", true}, "End the 1 heaviest tabs in \"Google Chrome\"?"},
        {{{node}, "Node.js tools", false}, "End \"node\" (pid 812)?"},
        {{{node, helper}, "Node.js tools", false}, "End 2 processes in \"Node.js tools\"?"},
        {{{}, "Slack", false}, "End 0 processes in \"Slack\"?"},
    };
    for (const auto& [request, title] : rows) EXPECT_EQ(request.title(), title);
}

}  // namespace
}  // namespace tarnwick
