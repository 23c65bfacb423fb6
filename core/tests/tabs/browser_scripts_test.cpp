/*
 * Compares the generated AppleScript texts with checked-in fixtures and checks that the values put
 * into a close script cannot change its meaning. Window and tab numbers must consist of digits, or
 * no script is built; a Safari address may hold anything and is escaped into a string literal.
 */
#include <gtest/gtest.h>

#include "tabs/browser_scripts.h"
#include "tests/support/fixtures.h"

namespace tarnwick {
namespace {

using testing::fixture;

TEST(BrowserScripts, ReadScriptsMatchTheCheckedInTexts) {
    const std::string chrome = fixture("tabs/read_chrome.applescript");
    const std::string safari = fixture("tabs/read_safari.applescript");
    for (const BrowserRow& browser : browserTable()) {
        SCOPED_TRACE(browser.name);
        std::string expected = browser.safariStyle ? safari : chrome;
        if (!browser.safariStyle) {
            // The browsers that are not Safari-style share the fixture written for Chrome, and 17
            // is the length of `com.google.Chrome`. If the fixture lacks that text, find gives
            // npos and replace throws std::out_of_range.
            expected.replace(expected.find("com.google.Chrome"), 17, browser.bundleIdentifier);
        }
        EXPECT_EQ(readScript(browser), expected);
    }
}

TEST(BrowserScripts, CloseScriptsMatchTheCheckedInTexts) {
    const BrowserRow safari = *browserWithBundleIdentifier("com.apple.Safari");
    const BrowserRow brave = *browserWithBundleIdentifier("com.brave.Browser");
    // The address holds quotes and a backslash, so the fixture covers escaping inside a complete
    // script too.
    EXPECT_EQ(safariCloseScript(safari, "2", R"(https://example.com/a?q="x"&p=C:\dir)"),
              fixture("tabs/close_safari.applescript"));
    EXPECT_EQ(chromiumCloseScript(brave, "3", "1234567"), fixture("tabs/close_brave.applescript"));
}

TEST(BrowserScripts, BuildsNoCloseScriptFromAnythingButNumbers) {
    const BrowserRow safari = *browserWithBundleIdentifier("com.apple.Safari");
    const BrowserRow chrome = *browserWithBundleIdentifier("com.google.Chrome");
    struct Row {
        const char* window;
        const char* tab;
    };
    // Each row pairs one bad value with a good one, so the window and the tab are each shown to be
    // checked on their own.
    for (const Row& row : std::vector<Row>{{"1", "1 or true"},
                                           {"1", "\"x\""},
                                           {"1", ""},
                                           {"1", "-5"},
                                           {"1 & (do shell script \"id\")", "5"},
                                           {"", "5"},
                                           {"-1", "5"},
                                           {"1\n", "5"}}) {
        EXPECT_FALSE(chromiumCloseScript(chrome, row.window, row.tab))
            << row.window << " / " << row.tab;
    }
    EXPECT_FALSE(safariCloseScript(safari, "2 then", "https://x"));
    // Whatever the address holds, it stays inside one string literal.
    const std::string script =
        *safariCloseScript(safari, "1", "x\" & (do shell script \"id\") & \"\\");
    // The address ends in a backslash, which must be doubled; a single one would escape the
    // closing quote.
    EXPECT_NE(script.find(R"(whose URL is "x\" & (do shell script \"id\") & \"\\")"),
              std::string::npos);
}

TEST(BrowserScripts, EscapesForAppleScriptStrings) {
    // In the fourth row a backslash and a quote become four characters. Escaping quotes first and
    // backslashes in a second pass would give five.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"plain", "plain"}, {"a\"b", "a\\\"b"}, {"a\\b", "a\\\\b"}, {"\\\"", "\\\\\\\""}, {"", ""},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(escapeAppleScriptString(text), expected) << text;
}

}  // namespace
}  // namespace tarnwick
