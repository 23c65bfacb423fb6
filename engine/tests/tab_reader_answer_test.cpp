#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "collect/tab_answer.h"

namespace tarnwick {
namespace {

// Builds a script answer: COUNT GS, then TITLE RS URL US per tab.
std::string answer(const std::string& count,
                   const std::vector<std::pair<std::string, std::string>>& tabs) {
    std::string out = count + "\x1d";
    for (const auto& [title, url] : tabs) out += title + "\x1e" + url + "\x1f";
    return out;
}

std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(TabAnswer, SiteOfUrl) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"https://www.example.com:8443/path/page?q=1", "example.com"},
        {"http://news.site.org/a/b", "news.site.org"},
        {"https://user:secret@host.io/x", "host.io"},
        {"https://a@b@c.com/", "c.com"},
        {"chrome://settings/privacy", "chrome://settings"},
        {"chrome://settings", "chrome://settings"},
        {"brave://newtab/", "brave://newtab"},
        {"edge://flags/#feature", "edge://flags"},
        {"about:blank", "about:blank"},
        {"about:blank?x=1", "about:blank"},
        {"file:///Users/me/a.html", "file"},
        {"www.plain.org/page", "plain.org"},
        {"https://WWW.Example.com/", "WWW.Example.com"},
        {"https://", ""},
        {"", ""},
    };
    for (const auto& [url, site] : rows) EXPECT_EQ(site_of_url(url), site) << url;
}

TEST(TabAnswer, CountsEntriesAndBadAnswers) {
    const std::string sixty(60, 'x');
    const std::string forty_eight(48, 'y');
    std::string e_acute_sixty;
    for (int i = 0; i < 60; ++i) e_acute_sixty += "\xC3\xA9";
    struct Row {
        const char* name;
        std::string answer;
        std::optional<std::uint64_t> count;  // absent: the browser is skipped
        std::vector<TabEntry> tabs;
    };
    const std::vector<Row> rows = {
        {"empty", "", std::nullopt, {}},
        {"only white space", " \n\t ", std::nullopt, {}},
        {"a bare count", "7", 7, {}},
        {"a bare count of 0", "0", std::nullopt, {}},
        {"no separators and not a number", "Google Chrome got an error", std::nullopt, {}},
        {"a negative bare count", "-3", std::nullopt, {}},
        {"count and tabs",
         answer("2", {{"Title A", "https://a.com/x"}, {" Title B ", " http://www.b.org "}}),
         2,
         {{"Title A", "a.com"}, {"Title B", "b.org"}}},
        {"Unicode white space is trimmed, separators are not",
         answer("1", {{"\xC2\xA0Wide\xE3\x80\x80", "\xE2\x80\x89https://a.com "}}) + "\xC2\xA0",
         1,
         {{"Wide", "a.com"}}},
        {"surrounding white space is trimmed",
         "\n 1" + answer("", {{"A", ""}}) + "\n",
         1,
         {{"A", ""}}},
        {"a non-numeric count falls back to the entries",
         answer("many", {{"T", "https://a.com"}}),
         1,
         {{"T", "a.com"}}},
        {"a reported 0 falls back to the entries",
         answer("0", {{"T", "https://a.com"}, {"U", ""}}),
         2,
         {{"T", "a.com"}, {"U", ""}}},
        {"a count with white space before the separator is no count",
         answer("3 ", {{"T", ""}}),
         1,
         {{"T", ""}}},
        {"an overflowing count is no count",
         answer("99999999999999999999", {{"T", ""}}),
         1,
         {{"T", ""}}},
        {"10 000 tabs reported",
         answer("10000", {{"T", "https://a.com"}}),
         10000,
         {{"T", "a.com"}}},
        {"a count and no tabs", answer("5", {}), 5, {}},
        {"0 and no tabs", answer("0", {}), std::nullopt, {}},
        {"nothing readable at all", answer("x", {{" ", " "}}), std::nullopt, {}},
        {"truncated in the middle of a URL",
         "3\x1dTitle A\x1ehttps://a.com\x1fTitle B\x1eht",
         3,
         {{"Title A", "a.com"}, {"Title B", "ht"}}},
        {"a piece without a record separator is a title",
         "4\x1dJust a title",
         4,
         {{"Just a title", ""}}},
        {"an empty title shows the site",
         answer("1", {{"", "https://www.x.com/"}}),
         1,
         {{"x.com", "x.com"}}},
        {"empty pieces are skipped",
         "2\x1d\x1f\x1f"
         "A\x1e\x1f\x1f",
         2,
         {{"A", ""}}},
        {"a 60-character title is cut to 45 and ...",
         answer("1", {{sixty, ""}}),
         1,
         {{std::string(45, 'x') + "...", ""}}},
        {"a 48-character title stays whole",
         answer("1", {{forty_eight, ""}}),
         1,
         {{forty_eight, ""}}},
        {"a 49-character title is cut",
         answer("1", {{std::string(49, 'z'), ""}}),
         1,
         {{std::string(45, 'z') + "...", ""}}},
        {"titles are cut by characters, not bytes",
         answer("1", {{e_acute_sixty, ""}}),
         1,
         {{e_acute_sixty.substr(0, 90) + "...", ""}}},
    };
    for (const Row& r : rows) {
        const auto parsed = parse_tab_answer(r.answer);
        ASSERT_EQ(parsed.has_value(), r.count.has_value()) << r.name;
        if (!parsed) continue;
        EXPECT_EQ(parsed->count, *r.count) << r.name;
        EXPECT_EQ(parsed->tabs, r.tabs) << r.name;
    }
}

TEST(TabAnswer, SamplesTwelveEntries) {
    auto tab = [](std::string title, std::string site) {
        return TabEntry{std::move(title), std::move(site)};
    };
    std::vector<TabEntry> forty_sites;  // 201 tabs cycling over 40 sites
    for (int i = 0; i < 201; ++i)
        forty_sites.push_back(tab("t" + std::to_string(i), "s" + std::to_string(i % 40)));
    std::vector<TabEntry> first_twelve(forty_sites.begin(), forty_sites.begin() + 12);

    std::vector<TabEntry> one_site;  // 20 tabs of one site
    for (int i = 0; i < 20; ++i) one_site.push_back(tab("t" + std::to_string(i), "a.com"));
    std::vector<TabEntry> one_site_kept(one_site.begin(), one_site.begin() + 12);

    std::vector<TabEntry> mixed = {tab("a0", "a.com"), tab("a1", "a.com"), tab("a.com", ""),
                                   tab("b0", "b.com")};
    for (int i = 0; i < 10; ++i) mixed.push_back(tab("z", ""));
    // Distinct keys first (a.com, b.com, z), then the rest in order without exact repeats.
    const std::vector<TabEntry> mixed_kept = {tab("a0", "a.com"), tab("b0", "b.com"), tab("z", ""),
                                              tab("a1", "a.com"), tab("a.com", "")};

    std::vector<TabEntry> twelve_repeats(12, tab("same", "x.org"));

    struct Row {
        const char* name;
        std::vector<TabEntry> entries;
        std::vector<TabEntry> kept;
    };
    const std::vector<Row> rows = {
        {"one tab of each of the first 12 distinct sites", forty_sites, first_twelve},
        {"one site: the first, then the next 11 in order", one_site, one_site_kept},
        {"distinct keys first, exact repeats never", mixed, mixed_kept},
        {"12 or fewer are kept as they are, repeats and all", twelve_repeats, twelve_repeats},
        {"nothing", {}, {}},
    };
    for (const Row& r : rows) EXPECT_EQ(sample_tabs(r.entries), r.kept) << r.name;
}

TEST(TabAnswer, FullScriptAnswerOf201TabsKeepsTheSampleAndTheCount) {
    std::vector<std::pair<std::string, std::string>> tabs;
    for (int i = 0; i < 200; ++i) {
        tabs.emplace_back("Tab " + std::to_string(i), "https://www.site" + std::to_string(i % 40) +
                                                          ".com/p" + std::to_string(i));
    }
    const auto parsed = parse_tab_answer(answer("201", tabs) + repeat(" ", 3));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->count, 201u);
    ASSERT_EQ(parsed->tabs.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(parsed->tabs[i],
                  (TabEntry{"Tab " + std::to_string(i), "site" + std::to_string(i) + ".com"}));
    }
}

}  // namespace
}  // namespace tarnwick
