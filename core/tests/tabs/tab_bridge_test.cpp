/*
 * Runs AppleScriptTabBridge against a scripted runner, so that reading and closing tabs can be
 * checked without a browser. Each test sets which bundle identifiers count as running and what a
 * script answers, calls readBrowserTabs or close, then compares the result and the scripts the
 * runner recorded. Expected scripts come from readScript, chromiumCloseScript and
 * safariCloseScript, so the tests pin which script runs and with which arguments, not its wording.
 * The last test takes its runner from makeAppleScriptRunner instead.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_applescript_runner.h"
#include "tabs/browser_scripts.h"
#include "tabs/tab_bridge.h"

namespace tarnwick {
namespace {

// ASCII has characters 30 and 31 for separating records and units. Titles and addresses hardly
// ever contain them, so fields can be joined without escaping. A record ends with kRecord.
const std::string kRecord(1, char(30));
const std::string kUnit(1, char(31));
// Throws for an identifier that is not in the table, so a misspelt one fails at the lookup and not
// later as a puzzling script mismatch.
const BrowserRow& row(const char* bundleIdentifier) {
    for (const auto& b : browserTable()) {
        if (b.bundleIdentifier == bundleIdentifier) return b;
    }
    throw std::logic_error("no such browser");
}

TabObservation observation(std::string bundleIdentifier, std::string windowKey, std::string url,
                           std::optional<std::string> tabIdentifier) {
    TabObservation o;
    o.bundleIdentifier = std::move(bundleIdentifier);
    // Looks up through the member because the parameter has just been moved from. An identifier
    // outside the table still gives a usable observation, which the unknown browser case below
    // needs.
    o.browser = browserWithBundleIdentifier(o.bundleIdentifier)
                    ? browserWithBundleIdentifier(o.bundleIdentifier)->name
                    : "Unknown";
    o.windowKey = std::move(windowKey);
    // The suffix can be the same for every observation: the expected close scripts are built from
    // the window key, the tab identifier and the address, not from this key.
    o.key = o.windowKey + "|k";
    o.url = std::move(url);
    o.tabIdentifier = std::move(tabIdentifier);
    return o;
}

TEST(TabBridge, ReadsOnlyRunningBrowsersAndReportsEachOne) {
    FakeAppleScriptRunner runner;
    runner.running = {"com.apple.Safari"};
    runner.answers[readScript(row("com.apple.Safari"))] = FakeAppleScriptRunner::answer(
        "1" + kUnit + kUnit + "https://a/" + kUnit + "A" + kUnit + "1" + kUnit + kRecord + "1" +
        kUnit + kUnit + "https://b/" + kUnit + "B" + kUnit + "0" + kUnit + kRecord);
    AppleScriptTabBridge bridge(runner);
    TabRead read = bridge.readBrowserTabs();
    EXPECT_EQ(read.browserStates, (std::map<std::string, std::string>{
                                      {"com.google.Chrome", "Google Chrome: Not running"},
                                      {"com.brave.Browser", "Brave Browser: Not running"},
                                      {"com.microsoft.edgemac", "Microsoft Edge: Not running"},
                                      {"company.thebrowser.Browser", "Arc: Not running"},
                                      {"com.apple.Safari", "Safari: Ready"}}));
    EXPECT_TRUE(read.permissionMessages.empty());
    ASSERT_EQ(read.tabs.size(), 2u);
    for (const auto& tab : read.tabs)
        EXPECT_TRUE(tab.key.starts_with("com.apple.Safari|1|")) << tab.key;
    // Telling an application something by AppleScript can launch it, so a browser that is not
    // running must get no script at all. One script for five browsers shows that.
    EXPECT_EQ(runner.scripts().size(), 1u);
}

TEST(TabBridge, TellsRefusedFailedAndEmptyAnswersApart) {
    FakeAppleScriptRunner runner;
    runner.running = {"com.google.Chrome", "com.brave.Browser", "com.microsoft.edgemac",
                      "company.thebrowser.Browser"};
    // Of the three failures here only -1743 counts as a refusal by the user. Both -1728 and a
    // failure without a number become the general message.
    runner.answers[readScript(row("com.google.Chrome"))] = FakeAppleScriptRunner::failure(-1743);
    runner.answers[readScript(row("com.brave.Browser"))] = FakeAppleScriptRunner::failure(-1728);
    runner.answers[readScript(row("com.microsoft.edgemac"))] =
        FakeAppleScriptRunner::failure(std::nullopt);
    // A script that succeeds without returning text means a browser with no tabs, so it must read
    // as Ready and not as an error.
    AppleScriptResult noAnswer;
    noAnswer.succeeded = true;
    runner.answers[readScript(row("company.thebrowser.Browser"))] = noAnswer;
    AppleScriptTabBridge bridge(runner);
    TabRead read = bridge.readBrowserTabs();
    const std::string refusal =
        "Allow Pellmark to control Google Chrome in System Settings > Privacy & Security > "
        "Automation";
    // The refusal goes into both maps, while other failures show up only among the browser states.
    // A permission message therefore always means something the user can change in System
    // Settings.
    EXPECT_EQ(read.permissionMessages,
              (std::map<std::string, std::string>{{"com.google.Chrome", refusal}}));
    EXPECT_EQ(read.browserStates,
              (std::map<std::string, std::string>{
                  {"com.google.Chrome", refusal},
                  {"com.brave.Browser", "Brave Browser: Could not check tabs"},
                  {"com.microsoft.edgemac", "Microsoft Edge: Could not check tabs"},
                  {"company.thebrowser.Browser", "Arc: Ready"},
                  {"com.apple.Safari", "Safari: Not running"}}));
    EXPECT_TRUE(read.tabs.empty());
}

TEST(TabBridge, ClosesOnlyWhatTheBrowserConfirms) {
    struct Row {
        const char* name;
        TabObservation observation;
        bool running;
        // Without a value the bridge must run no script, whatever it returns.
        std::optional<std::string> expectedScript;
        AppleScriptResult answer;
        TabCloseOutcome expected;
    };
    const BrowserRow& chrome = row("com.google.Chrome");
    const BrowserRow& safari = row("com.apple.Safari");
    const auto closed = FakeAppleScriptRunner::answer("closed");
    // Chromium tabs are closed by tab identifier, Safari tabs by address. The window index comes
    // from the window key: com.apple.Safari|3|| gives 3, a key without a bar gives 1, and "x y" is
    // rejected before it can reach a script. The last row shows that the text "closed" counts for
    // nothing when the run itself failed.
    const std::vector<Row> rows = {
        {"chromium closed",
         observation("com.google.Chrome", "com.google.Chrome|2", "https://x/", "77"),
         true,
         chromiumCloseScript(chrome, "2", "77"),
         closed,
         {true, std::nullopt}},
        {"chromium skipped",
         observation("com.google.Chrome", "com.google.Chrome|2", "https://x/", "77"),
         true,
         chromiumCloseScript(chrome, "2", "77"),
         FakeAppleScriptRunner::answer("skipped"),
         {false, std::nullopt}},
        {"chromium without a tab id runs nothing",
         observation("com.google.Chrome", "com.google.Chrome|2", "https://x/", std::nullopt),
         true,
         std::nullopt,
         closed,
         {false, std::nullopt}},
        {"browser not running",
         observation("com.google.Chrome", "com.google.Chrome|2", "https://x/", "77"),
         false,
         std::nullopt,
         closed,
         {false, std::nullopt}},
        {"unknown browser",
         observation("org.example.Browser", "org.example.Browser|1", "https://x/", "77"),
         true,
         std::nullopt,
         closed,
         {false, std::nullopt}},
        {"window key without a bar closes in window 1",
         observation("com.apple.Safari", "nobar", "https://x/", {}),
         true,
         safariCloseScript(safari, "1", "https://x/"),
         closed,
         {true, std::nullopt}},
        {"trailing bars are skipped",
         observation("com.apple.Safari", "com.apple.Safari|3||", "https://x/", {}),
         true,
         safariCloseScript(safari, "3", "https://x/"),
         closed,
         {true, std::nullopt}},
        {"odd window index runs nothing",
         observation("com.apple.Safari", "com.apple.Safari|x y", "https://x/", {}),
         true,
         std::nullopt,
         closed,
         {false, std::nullopt}},
        {"refused",
         observation("com.apple.Safari", "com.apple.Safari|1", "https://x/", {}),
         true,
         safariCloseScript(safari, "1", "https://x/"),
         FakeAppleScriptRunner::failure(-1743),
         {false,
          "Allow Pellmark to control Safari in System Settings > Privacy & Security > Automation"}},
        {"other error",
         observation("com.apple.Safari", "com.apple.Safari|1", "https://x/", {}),
         true,
         safariCloseScript(safari, "1", "https://x/"),
         FakeAppleScriptRunner::failure(-600),
         {false, std::nullopt}},
        {"error with the closed answer",
         observation("com.apple.Safari", "com.apple.Safari|1", "https://x/", {}),
         true,
         safariCloseScript(safari, "1", "https://x/"),
         AppleScriptResult{false, "closed", -2700, "odd"},
         {false, std::nullopt}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        FakeAppleScriptRunner runner;
        if (r.running) runner.running = {r.observation.bundleIdentifier};
        // Answers whatever script arrives, so a wrong script does not fail here but in the
        // comparison below. Rows that expect no script mostly answer "closed", which would also
        // turn the outcome wrong if one were run.
        runner.fallback = [&](const std::string&) { return r.answer; };
        AppleScriptTabBridge bridge(runner);
        TabCloseOutcome outcome = bridge.close(r.observation);
        EXPECT_EQ(outcome.closed, r.expected.closed);
        EXPECT_EQ(outcome.permissionMessage, r.expected.permissionMessage);
        if (r.expectedScript) {
            EXPECT_EQ(runner.scripts(), std::vector<std::string>{*r.expectedScript});
        } else {
            EXPECT_TRUE(runner.scripts().empty());
        }
    }
}

TEST(TabBridge, OnLinuxEveryBrowserReadsAsNotRunning) {
    // The runner for this platform reports no browser as running and fails each script, so callers
    // need no platform checks of their own.
    auto runner = makeAppleScriptRunner();
    AppleScriptTabBridge bridge(*runner);
    TabRead read = bridge.readBrowserTabs();
    EXPECT_TRUE(read.tabs.empty());
    EXPECT_TRUE(read.permissionMessages.empty());
    ASSERT_EQ(read.browserStates.size(), browserTable().size());
    for (const auto& browser : browserTable()) {
        // Indexing the map adds an empty string for a missing identifier, which then fails the
        // comparison. The size is checked first because of that.
        EXPECT_EQ(read.browserStates[browser.bundleIdentifier], browser.name + ": Not running");
    }
    EXPECT_FALSE(
        bridge.close(observation("com.apple.Safari", "com.apple.Safari|1", "https://x/", {}))
            .closed);
    EXPECT_FALSE(runner->run("return 1").succeeded);
}

}  // namespace
}  // namespace tarnwick
