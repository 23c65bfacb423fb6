/*
 * Checks the pure logic that decides which tabs may be closed. urlScheme, urlHost and
 * isOpenableLink take addresses apart; recordActivity merges the tabs a browser shows now with the
 * previous observations to carry each tab's last active time forward; keysToClose then weighs
 * those observations against the settings and the memory level. The current time is an argument
 * throughout, so idle periods are made by adding minutes to T0 and no test has to wait.
 */
#include <gtest/gtest.h>

#include "tabs/tab_idle_policy.h"
#include "tabs/url_parts.h"

namespace tarnwick {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

const WallTime T0 = fromSecondsSince2001(700000000);

// Fills just the fields that the idle policy works from. Title, browser and identifiers stay
// empty.
TabObservation seen(std::string key, std::string window, std::string url, WallTime lastActive,
                    bool active = false) {
    TabObservation o;
    o.key = std::move(key);
    o.windowKey = std::move(window);
    o.url = std::move(url);
    o.lastActiveAt = lastActive;
    o.isActive = active;
    return o;
}

// By default tabs may close at any memory level and the built-in host list applies, so a row names
// only what it varies.
TabIdleSettings enabled(
    long long idleMinutes, bool onlyWhenTight = false,
    std::vector<std::string> hosts = TabIdleSettings::defaultNeverCloseHosts()) {
    return TabIdleSettings{true, idleMinutes, onlyWhenTight, std::move(hosts)};
}

TEST(UrlParts, FindsSchemeAndHost) {
    struct Row {
        const char* url;
        std::optional<std::string> scheme;
        std::optional<std::string> host;
        // Independent of the host: about:blank has none and can be opened, while a space in the
        // address rules it out even though a host is found.
        bool openable;
    };
    // User name, password, port and the brackets of an IPv6 address are cut away, and percent
    // escapes are decoded, so ma%69l.google.com cannot slip past an entry for mail.google.com.
    // Letter case is kept, which leaves folding it to whoever compares hosts. A scheme has to
    // start with a letter, and without a scheme there is no host.
    const std::vector<Row> rows = {
        {"https://Mail.Google.com/mail/u/0", "https", "Mail.Google.com", true},
        {"http://user:pw@host.example:8080/x?y#z", "http", "host.example", true},
        {"https://host.example?x=1", "https", "host.example", true},
        {"http://[::1]:80/", "http", "::1", true},
        {"https://ma%69l.google.com/", "https", "mail.google.com", true},
        {"about:blank", "about", std::nullopt, true},
        {"file:///Users/u/a.html", "file", std::nullopt, true},
        {"mailto:x@example.com", "mailto", std::nullopt, true},
        {"example.com/path", std::nullopt, std::nullopt, false},
        {"1http://x", std::nullopt, std::nullopt, false},
        {"", std::nullopt, std::nullopt, false},
        {"https://", "https", std::nullopt, true},
        {"https://exa mple.com/", "https", "exa mple.com", false},
        {"chrome://settings", "chrome", "settings", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(urlScheme(row.url), row.scheme);
        EXPECT_EQ(urlHost(row.url), row.host);
        EXPECT_EQ(isOpenableLink(row.url), row.openable);
    }
}

TEST(TabIdlePolicy, RecordsWhenEachTabWasLastLookedAt) {
    const WallTime now = T0 + minutes(10);
    const std::vector<TabObservation> previous = {
        seen("a", "w", "https://a/", T0), seen("b", "w", "https://b/", T0),
        seen("c", "w", "https://c/", T0), seen("gone", "w", "https://gone/", T0)};
    const std::vector<TabPresence> presences = {
        {"c", "w", "https://c/", true},        // active: renewed
        {"a", "w", "https://a/", false},       // unchanged: keeps its time
        {"b", "w", "https://b/moved", false},  // navigated: starts afresh
        {"new", "w2", "https://new/", false},  // first seen: starts now
    };
    // The result follows the order of the presences, not of the previous list. A tab that is no
    // longer present, here "gone", drops out because only presences produce entries.
    auto observations = TabIdlePolicy::recordActivity(presences, previous, now);
    ASSERT_EQ(observations.size(), 4u);
    EXPECT_EQ(observations[0].key, "c");
    EXPECT_EQ(observations[0].lastActiveAt, now);
    EXPECT_TRUE(observations[0].isActive);
    EXPECT_EQ(observations[1].lastActiveAt, T0);
    EXPECT_EQ(observations[2].lastActiveAt, now);
    EXPECT_EQ(observations[2].url, "https://b/moved");
    EXPECT_EQ(observations[3].lastActiveAt, now);
    EXPECT_EQ(observations[3].windowKey, "w2");
    // A presence carries none of these fields, so the caller has to fill them in after this call,
    // before the observations are used for closing.
    for (const auto& o : observations) {
        EXPECT_TRUE(o.title.empty() && o.browser.empty() && o.bundleIdentifier.empty() &&
                    !o.tabIdentifier);
    }
}

TEST(TabIdlePolicy, ChoosesIdleUnprotectedTabs) {
    const WallTime now = T0 + minutes(61);
    struct Row {
        const char* name;
        std::vector<TabObservation> tabs;
        TabIdleSettings settings;
        // Matters only when the settings ask for tight memory, and then warn and critical both
        // count as tight.
        StallLevel level;
        std::vector<std::string> expected;
    };
    // One minute past the 60 minute limit that most rows use.
    const auto idle = T0;  // 61 minutes ago
    // The limit is inclusive: 60 minutes idle closes at a limit of 60, 59 does not. The rule for a
    // window's only tab counts the tabs passed in, so two idle tabs in one window can both be
    // chosen in a single call. Schemes of browser pages are compared without regard to case. A
    // host entry matches at a dot, so eu.docs.google.com is kept while notdocs.google.com closes.
    // The largest limit would overflow if multiplied into clock ticks and must simply mean that
    // nothing is due.
    const std::vector<Row> rows = {
        {"idle tab beside the active one",
         {seen("x", "w", "https://x/", idle), seen("y", "w", "https://y/", now, true)},
         enabled(60),
         StallLevel::ok,
         {"x"}},
        {"cleanup off",
         {seen("x", "w", "https://x/", idle), seen("y", "w", "https://y/", now, true)},
         TabIdleSettings{false, 0, false, {}},
         StallLevel::critical,
         {}},
        {"only when tight, level ok",
         {seen("x", "w", "https://x/", idle), seen("y", "w", "https://y/", idle)},
         enabled(60, true),
         StallLevel::ok,
         {}},
        {"only when tight, level warn",
         {seen("x", "w", "https://x/", idle), seen("y", "w", "https://y/", idle)},
         enabled(60, true),
         StallLevel::warn,
         {"x", "y"}},
        {"only when tight, level critical",
         {seen("x", "w", "https://x/", idle), seen("y", "w", "https://y/", now)},
         enabled(60, true),
         StallLevel::critical,
         {"x"}},
        {"a window's only tab stays",
         {seen("x", "w1", "https://x/", idle), seen("y", "w2", "https://y/", idle)},
         enabled(0),
         StallLevel::ok,
         {}},
        {"not idle long enough",
         {seen("x", "w", "https://x/", now - minutes(59)), seen("y", "w", "https://y/", idle)},
         enabled(60),
         StallLevel::ok,
         {"y"}},
        {"exactly at the limit",
         {seen("x", "w", "https://x/", now - minutes(60)), seen("y", "w", "https://y/", now)},
         enabled(60),
         StallLevel::ok,
         {"x"}},
        {"first seen now is never due unless the limit is 0",
         {seen("x", "w", "https://x/", now), seen("y", "w", "https://y/", now)},
         enabled(1),
         StallLevel::ok,
         {}},
        {"limit 0 closes every inactive tab",
         {seen("x", "w", "https://x/", now), seen("y", "w", "https://y/", now, true)},
         enabled(0),
         StallLevel::ok,
         {"x"}},
        {"negative limit counts as 0",
         {seen("x", "w", "https://x/", now), seen("y", "w", "https://y/", now)},
         enabled(-5),
         StallLevel::ok,
         {"x", "y"}},
        {"browser pages",
         {seen("a", "w", "chrome://settings", idle), seen("b", "w", "About:blank", idle),
          seen("c", "w", "brave://x", idle), seen("d", "w", "EDGE://x", idle),
          seen("e", "w", "https://e/", idle)},
         enabled(60),
         StallLevel::ok,
         {"e"}},
        {"never-close hosts ignore case and cover subdomains",
         {seen("a", "w", "https://MAIL.GOOGLE.COM/x", idle),
          seen("b", "w", "https://drive.google.com/", idle),
          seen("c", "w", "https://eu.docs.google.com/", idle),
          seen("d", "w", "https://notdocs.google.com/", idle)},
         enabled(60),
         StallLevel::ok,
         {"b", "d"}},
        {"entries with leading and trailing dots",
         {seen("a", "w", "https://example.org/", idle),
          seen("b", "w", "https://www.example.org/", idle),
          seen("c", "w", "https://badexample.org/", idle)},
         enabled(60, false, {".Example.ORG."}),
         StallLevel::ok,
         {"c"}},
        {"addresses without a host may close",
         {seen("a", "w", "not a url", idle), seen("b", "w", "file:///tmp/x.html", idle)},
         enabled(60, false, {"tmp"}),
         StallLevel::ok,
         {"a", "b"}},
        {"an idle tab that the last read found active stays",
         {seen("x", "w", "https://x/", idle, true), seen("y", "w", "https://y/", idle)},
         enabled(60),
         StallLevel::ok,
         {"y"}},
        {"absurd limits do not overflow",
         {seen("x", "w", "https://x/", idle), seen("y", "w", "https://y/", idle)},
         enabled(std::numeric_limits<long long>::max()),
         StallLevel::ok,
         {}},
    };
    for (const auto& row : rows) {
        // Compares order as well: keys come back in the order of the tabs passed in.
        EXPECT_EQ(TabIdlePolicy::keysToClose(row.tabs, now, row.settings, row.level), row.expected)
            << row.name;
    }
}

TEST(TabIdlePolicy, AWindowOfTwoLosesOnlyOneTab) {
    const WallTime t1 = T0 + minutes(90);
    std::vector<TabObservation> tabs = {seen("x", "w", "https://x/", T0),
                                        seen("y", "w", "https://y/", T0, true)};
    // The active tab is never chosen, though it has gone 90 minutes without a new time, so one tab
    // remains in the window.
    EXPECT_EQ(TabIdlePolicy::keysToClose(tabs, t1, enabled(60), StallLevel::ok),
              std::vector<std::string>{"x"});
    // Once it is gone the survivor is alone in its window, even after the user leaves it idle.
    auto after = TabIdlePolicy::recordActivity({{"y", "w", "https://y/", false}}, tabs, t1);
    // By now y has been inactive for at least 120 minutes, twice the limit, and is no longer
    // active. Being alone in its window is all that keeps it open.
    EXPECT_TRUE(
        TabIdlePolicy::keysToClose(after, t1 + minutes(120), enabled(60), StallLevel::ok).empty());
}

TEST(TabIdleSettings, DefaultsToSixExactLowerCaseHosts) {
    const auto& hosts = TabIdleSettings::defaultNeverCloseHosts();
    ASSERT_EQ(hosts.size(), 6u);
    for (const auto& host : hosts) {
        // urlHost returns no scheme, port or path, so an entry containing one would match nothing.
        // An asterisk is not needed either, since an entry already covers its subdomains.
        EXPECT_EQ(host.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ*/: "), std::string::npos) << host;
    }
}

}  // namespace
}  // namespace tarnwick
