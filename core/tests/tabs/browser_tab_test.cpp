/*
 * Checks the Base64 encoder and the way from a browser's raw answer to a list of tabs. An answer
 * is a run of records, with US between the fields and RS after each record. parseTabAnswer turns
 * it into tabs with composed keys, and mergeTabsByKey then joins the tabs whose keys are equal.
 */
#include <gtest/gtest.h>

#include "tabs/base64.h"
#include "tabs/browser_tab.h"

namespace tarnwick {
namespace {

const std::string RS(1, char(30));
const std::string US(1, char(31));

// Joins the fields as a browser answer does: {"1", "11"} becomes 1, US, 11, RS.
std::string record(std::vector<std::string> fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) out += (i ? US : "") + fields[i];
    return out + RS;
}

TEST(Base64, EncodesStandardAlphabetWithPadding) {
    // The lengths cover each remainder by three: one spare byte gives two `=`, two give one, none
    // gives no padding. The bytes fb ff fe split into the values 62, 63, 63, 62 and so reach `+`
    // and `/`.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff\xfe", "+//+"},
        {"https://example.com/?a=1", "aHR0cHM6Ly9leGFtcGxlLmNvbS8/YT0x"},
    };
    for (const auto& [bytes, expected] : rows) EXPECT_EQ(base64Encode(bytes), expected) << bytes;
}

TEST(BrowserTab, ParsesAnswersRecordByRecord) {
    const BrowserRow chrome = *browserWithBundleIdentifier("com.google.Chrome");
    const BrowserRow safari = *browserWithBundleIdentifier("com.apple.Safari");
    // Only the first record and the one with window `+2` are kept. The others have a window that
    // is empty or not a number, five or seven fields instead of six, or no content.
    const std::string answer = record({"1", "11", "https://a.example/", "A title", "1", ""}) +
                               record({"x", "12", "https://bad/", "t", "0", ""}) +
                               record({"1", "13", "https://five/", "t", "0"}) +
                               record({"1", "14", "https://seven/", "t", "0", "", ""}) + RS + RS +
                               record({"+2", "", "https://b.example/", "", "0", ""}) +
                               record({"", "15", "https://empty-window/", "t", "0", ""});
    auto tabs = parseTabAnswer(chrome, answer);
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0], (BrowserTab{"com.google.Chrome|1|11", "com.google.Chrome|1", "11",
                                   "https://a.example/", "A title", "Google Chrome",
                                   "com.google.Chrome", true}));
    // `+2` is read as the number 2, so the keys hold 2. Without a tab identifier the last part of
    // a Chrome key stays empty.
    EXPECT_EQ(tabs[1],
              (BrowserTab{"com.google.Chrome|2|", "com.google.Chrome|2", std::nullopt,
                          "https://b.example/", "", "Google Chrome", "com.google.Chrome", false}));

    auto safariTabs =
        parseTabAnswer(safari, record({"1", "", "https://example.com/?a=1", "S", "1", ""}));
    ASSERT_EQ(safariTabs.size(), 1u);
    // With no tab identifier, a Safari key ends in the Base64 of the address, whose alphabet has
    // no `|` to clash with the separators.
    EXPECT_EQ(safariTabs[0].key, "com.apple.Safari|1|aHR0cHM6Ly9leGFtcGxlLmNvbS8/YT0x");
    EXPECT_EQ(safariTabs[0].windowKey, "com.apple.Safari|1");
    EXPECT_FALSE(safariTabs[0].tabIdentifier);
    EXPECT_TRUE(parseTabAnswer(chrome, "").empty());
    EXPECT_TRUE(parseTabAnswer(chrome, "garbage without separators").empty());
}

TEST(BrowserTab, MergesTabsWithOneKey) {
    const BrowserRow safari = *browserWithBundleIdentifier("com.apple.Safari");
    // Two Safari tabs on the same address in window 2 share one key.
    auto tabs = parseTabAnswer(safari, record({"2", "", "https://same/", "First", "0", ""}) +
                                           record({"2", "", "https://other/", "Other", "0", ""}) +
                                           record({"2", "", "https://same/", "Second", "1", ""}));
    auto merged = mergeTabsByKey(tabs);
    ASSERT_EQ(merged.size(), 2u);
    // The merged tab keeps the place and title of the first one but takes over the active flag of
    // the later one.
    EXPECT_EQ(merged[0].title, "First");
    EXPECT_TRUE(merged[0].isActive);
    EXPECT_EQ(merged[1].title, "Other");
    EXPECT_FALSE(merged[1].isActive);
}

}  // namespace
}  // namespace tarnwick
