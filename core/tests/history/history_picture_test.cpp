/*
 * Checks how a stored range is turned into a stacked memory picture, how the row nearest to a
 * moment is found, and how a stretch is exported as CSV. The tests describe rows in a short form,
 * and rowsRange converts them into the range that all three functions take. Expected heights, gaps
 * and text follow from those rows by simple arithmetic.
 */
#include "history/history_picture.h"

#include <gtest/gtest.h>

#include "dashboard/memory_map.h"
#include "history/history_csv.h"

namespace tarnwick {
namespace {

// A range built by hand: rows of (time, used, {group name -> MB}).
struct PictureRow {
    HistorySeconds at;
    float usedMB;
    std::vector<std::pair<std::string, float>> groups;
    StallLevel level = StallLevel::ok;
    float compressedMB = 0;
    int spanSeconds = 0;
    float usedMaxMB = 0;
};

ConsumerKind rowKind(const std::string& name) {
    if (name == "Chrome") return ConsumerKind::browser;
    if (name == "bot") return ConsumerKind::oneOffProfile;
    return ConsumerKind::app;
}

// Builds points and values side by side, the way the range stores them. Figures not set here, such
// as the swap total, pressure and load, keep their defaults and show up in the CSV as 0 or as
// empty cells.
HistoryRange rowsRange(const std::vector<PictureRow>& rows) {
    HistoryRange r;
    for (const auto& row : rows) {
        HistoryPoint p;
        p.at = row.at;
        p.spanSeconds = row.spanSeconds;
        p.ramUsedMB = row.usedMB;
        // A row that gives no peak has 0 here, and the larger of the two makes its used memory the
        // peak.
        p.ramUsedMaxMB = std::max(row.usedMB, row.usedMaxMB);
        p.ramTotalMB = 16000;
        p.swapUsedMB = p.swapUsedMaxMB = 1000;
        p.compressedMB = row.compressedMB;
        p.level = row.level;
        // Has to be taken before the row's values are added, since it marks where they begin in
        // the shared list.
        p.firstValue = static_cast<std::uint32_t>(r.values.size());
        for (const auto& [name, mb] : row.groups) {
            const std::string key = name == "Everything else" ? "other" : name + "|";
            const auto g =
                r.groupIndex({key, name, key == "other" ? ConsumerKind::other : rowKind(name)});
            r.values.push_back({g, mb});
        }
        r.points.push_back(p);
    }
    return r;
}

TEST(HistoryPicture, LayersAreTheLargestGroupsOfTheStretchColouredLikeTheMemoryBar) {
    const auto r = rowsRange({
        {100,
         9000,
         {{"Chrome", 4000},
          {"bot", 2000},
          {"Slack", 1500},
          {"Zed", 500},
          {"Everything else", 1000}},
         StallLevel::ok,
         300},
        {105,
         9000,
         {{"Chrome", 4000},
          {"bot", 2000},
          {"Slack", 1500},
          {"vim", 600},
          {"Everything else", 900}}},
    });
    // Only three groups are kept. The rest join everything else, which averages (1500 + 1500) / 2
    // = 1500 MB, and the compressor forms a layer of its own on top.
    const auto picture = historyPicture(r, 0, 200, 500, 3);
    std::vector<std::string> names;
    for (const auto& l : picture.layers) names.push_back(l.name);
    // Zed and vim (250 and 300 MB on average) are past the three kept groups.
    EXPECT_EQ(names, (std::vector<std::string>{"Chrome", "bot", "Slack", "Everything else",
                                               "Compressor"}));
    EXPECT_EQ(picture.layers[0].color, Palette::caution);
    EXPECT_EQ(picture.layers[1].color, Palette::close);
    // Slack is the third layer yet takes the first app colour, as the browser and the one-off
    // profile have colours of their own.
    EXPECT_EQ(picture.layers[2].color, MemoryMap::groupColor(ConsumerKind::app, 0));
    EXPECT_EQ(picture.layers[3].color, MemoryMap::kOtherColor);
    EXPECT_EQ(picture.layers[4].role, HistoryLayer::Role::compressor);
    EXPECT_DOUBLE_EQ(picture.layers[3].meanMB, (1000 + 500 + 900 + 600) / 2.0);
    // Two rows at 500 columns: one slice per row, stacked.
    ASSERT_EQ(picture.slices.size(), 2u);
    // top gives the height of the stack up to and including a layer: 4000 + 2000 + 1500 + 1500 =
    // 9000, then 9300 with the compressor's 300. The second row has no compressed memory and stays
    // at 9000.
    EXPECT_EQ(picture.top(0, 0), 4000);
    EXPECT_EQ(picture.top(0, 3), 9000);  // all the groups: the used memory
    EXPECT_EQ(picture.top(0, 4), 9300);
    EXPECT_EQ(picture.top(1, 4), 9000);
    // The scale reaches past the stack: 17000 equals the 16000 of total memory plus the 1000 of
    // swap in use.
    EXPECT_DOUBLE_EQ(picture.highestMB, 17000);
}

TEST(HistoryPicture, MoreRowsThanColumnsKeepEachColumnsLowestAndHighest) {
    // Thirty days of minutes into 100 columns; one minute spikes, and one day is missing.
    std::vector<PictureRow> rows;
    const HistorySeconds day = 86400;
    for (HistorySeconds t = 0; t < 30 * day; t += 60) {
        if (t >= 10 * day && t < 11 * day) continue;
        PictureRow row{t, 8000, {{"Chrome", 3000}, {"Everything else", 5000}}, StallLevel::ok,
                       0, 60};
        // The groups are raised along with the used memory, 9000 + 5000 = 14000, while the
        // recorded peak within that minute is higher still.
        if (t == 20 * day + 600) {
            row.usedMaxMB = 15000;
            row.groups[0].second = 9000;
            row.usedMB = 14000;
            row.level = StallLevel::critical;
        }
        rows.push_back(row);
    }
    const auto r = rowsRange(rows);
    const auto picture = historyPicture(r, 0, 30 * day, 100, 12);
    // A column covers 7.2 hours, or 432 minutes, so the missing day spans a little over three
    // columns. Columns without rows give no slice, and the bounds leave room for those only partly
    // covered.
    EXPECT_LE(picture.slices.size(), 100u);
    EXPECT_GE(picture.slices.size(), 95u);
    int gaps = 0, spikes = 0;
    for (std::size_t i = 0; i < picture.slices.size(); ++i) {
        const auto& s = picture.slices[i];
        gaps += s.gapBefore;
        if (s.usedHighMB == 15000) {
            ++spikes;
            EXPECT_EQ(s.usedLowMB, 8000);
            // The column shows the groups as they stood at its highest row. An average over 432
            // minutes would give Chrome about 3014 and hide the spike.
            EXPECT_EQ(picture.top(i, 0), 9000);
            EXPECT_EQ(s.level, StallLevel::critical);
        } else {
            EXPECT_EQ(s.level, StallLevel::ok);
        }
    }
    EXPECT_EQ(spikes, 1);
    EXPECT_EQ(gaps, 1);

    // Fewer rows than columns: every row is a slice, and a long pause is a gap.
    const auto sparse = rowsRange({{0, 1000, {}}, {5, 1000, {}}, {10, 1000, {}}, {400, 1000, {}}});
    const auto picture2 = historyPicture(sparse, 0, 3600, 800, 12);
    ASSERT_EQ(picture2.slices.size(), 4u);
    EXPECT_FALSE(picture2.slices[2].gapBefore);
    // The pause from 10 to 400 seconds counts as a gap, while the usual 5 seconds between
    // refreshes does not.
    EXPECT_TRUE(picture2.slices[3].gapBefore);
}

TEST(HistoryPicture, TheNearestRowToAMomentStaysInsideTheStretch) {
    const auto r = rowsRange({{100, 1, {}}, {105, 1, {}}, {200, 1, {}}});
    struct Case {
        double at;
        std::optional<std::size_t> index;
    };
    // The midpoint between the first two rows is 102.5, so 102.4 and 102.6 fall on different
    // sides. Moments before the first row or after the last one give that row.
    for (const auto& c : std::vector<Case>{{0, 0}, {102.4, 0}, {102.6, 1}, {180, 2}, {9999, 2}}) {
        EXPECT_EQ(nearestPoint(r, 0, 300, c.at), c.index) << c.at;
    }
    // Row 0 is closer to the moment but lies outside the stretch, so the only row inside is
    // chosen. A stretch without rows gives no index, even with a row just before it.
    EXPECT_EQ(nearestPoint(r, 150, 300, 0), 2u);
    EXPECT_EQ(nearestPoint(r, 300, 400, 350), std::nullopt);
}

TEST(HistoryCsv, OneLinePerRowWithEveryGroupAsAColumnAndTextThatStaysText) {
    const auto r = rowsRange({
        {1780000000,
         9000,
         {{"Chrome", 4000}, {"=cmd|' /C calc'!A0", 700}, {"Everything else", 4300}},
         StallLevel::warn},
        {1780000005, 9100, {{"Chrome", 4100}, {"Everything else", 5000}}},
        {1780009999, 1, {{"Chrome", 1}}},  // outside the stretch
    });
    // The end of the stretch is included, so the second row is exported. The local time comes from
    // a function passed in, which keeps the expected text independent of the machine's time zone.
    const std::string csv = historyCsv(
        r, 1780000000, 1780000005, [](HistorySeconds t) { return "L" + std::to_string(t % 100); });
    // A group missing from a row is written as 0. The name starting with an equals sign gets an
    // apostrophe in front, because a spreadsheet would otherwise take it for a formula.
    const std::string expected =
        "\"time_utc\",\"local_time\",\"span_seconds\",\"ram_used_mb\",\"ram_used_max_mb\","
        "\"ram_total_mb\",\"swap_used_mb\",\"swap_used_max_mb\",\"swap_total_mb\","
        "\"compressed_mb\",\"pressure_free_pct\",\"load_1m\",\"level\","
        "\"Chrome (MB)\",\"'=cmd|' /C calc'!A0 (MB)\",\"Everything else (MB)\"\r\n"
        "\"2026-05-28T20:26:40Z\",\"L0\",0,9000,9000,16000,1000,1000,0,0,,,\"Warn\",4000,700,"
        "4300\r\n"
        "\"2026-05-28T20:26:45Z\",\"L5\",0,9100,9100,16000,1000,1000,0,0,,,\"Ok\",4100,0,5000\r\n";
    EXPECT_EQ(csv, expected);
    // Quotes are doubled and the line break stays inside the quoted cell. A leading minus can
    // start a formula as well, so it gets the apostrophe too.
    EXPECT_EQ(csvTextCell("say \"hi\", twice\n"), "\"say \"\"hi\"\", twice\n\"");
    EXPECT_EQ(csvTextCell("-bash"), "\"'-bash\"");
}

}  // namespace
}  // namespace tarnwick
