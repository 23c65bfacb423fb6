/*
 * Checks how a flat list of consumers becomes the memory map: first named, grouped and sorted,
 * then shortened, then turned into coloured segments. visibleConsumers does the grouping for the
 * list, and segments draws the same short list, putting the memory and pids of dropped groups into
 * "other". Segment sizes have to add up to the used RAM even when the consumers' own figures claim
 * more than that. Group ids such as "Slack|" (name, bar, profile) link the expectations together
 * and are also what pins refer to.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dashboard/memory_map.h"
#include "tests/support/consumer_fixture.h"

namespace tarnwick {
namespace {

using testing::consumer;

// Reduces groups to their ids in order, so one comparison covers both which groups are present and
// how they are sorted.
std::vector<std::string> ids(const std::vector<ConsumerGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g.id);
    return out;
}

TEST(MemoryMap, DisplayNames) {
    const std::vector<std::pair<EngineConsumer, std::string>> rows = {
        {consumer("Brave Browser", "browser", 1, {1}, "Work"), "Brave \u00B7 Work"},
        {consumer("Browser Browser Co", "browser", 1, {1}, "P"), "Browser Co \u00B7 P"},
        {consumer("Google Chrome", "one_off_profile", 1, {1}, ""), "Google Chrome \u00B7 "},
        {consumer("node", "app", 1, {1}), "Node.js tools"},
        {consumer("node", "app", 1, {1}, "Default"), "node \u00B7 Default"},
        {consumer("python3", "app", 1, {1}), "Python scripts"},
        {consumer("Node", "app", 1, {1}), "Node"},
        {consumer("Slack", "app", 1, {1}), "Slack"},
    };
    for (const auto& [c, name] : rows) EXPECT_EQ(MemoryMap::displayName(c), name) << c.name;
}

TEST(MemoryMap, GroupsSortsAndMergesSessions) {
    const std::vector<EngineConsumer> consumers = {
        consumer("claude", "agent_session", 300, {40, 12, 7}, std::nullopt, "claude \u00B7 busy",
                 40),
        consumer("Slack", "app", 500, {977}),
        consumer("claude", "agent_session", 200, {12, 55}, std::nullopt, std::nullopt, 55),
        consumer("Zed", "app", 500, {3}),
        consumer("claude", "agent_session", 100, {7}),
        consumer("Brave Browser", "browser", 500, {90, 91}, "Work"),
    };
    // The three sessions merge into one group of 300 + 200 + 100 MB, while other consumers keep a
    // group each. Input order must not show through: Brave comes last in the input and first among
    // the 500 MB groups.
    const auto groups = MemoryMap::visibleConsumers(consumers, true, {});
    // 600 MB of sessions first; equal sizes by name: "Brave · Work" < "Slack" < "Zed".
    EXPECT_EQ(ids(groups),
              (std::vector<std::string>{"agent_sessions", "Brave Browser|Work", "Slack|", "Zed|"}));
    // A reference into groups, so groups must stay alive and unchanged while it is used.
    const ConsumerGroup& sessions = groups[0];
    EXPECT_EQ(sessions.displayName, "Claude Code");
    EXPECT_EQ(sessions.mb, 600);
    EXPECT_EQ(sessions.kind, ConsumerKind::agentSession);
    // Sessions can share processes: 12 and 7 each occur in two of them. The merged list is sorted
    // and holds each pid once, so counting or ending them does not hit a process twice.
    EXPECT_EQ(sessions.pids, (std::vector<std::int32_t>{7, 12, 40, 55}));
    ASSERT_EQ(sessions.consumers.size(), 3u);
    EXPECT_EQ(sessions.consumers[2].mb, 100);
    EXPECT_EQ(sessions.sessions().size(), 3u);
    EXPECT_EQ(MemoryMap::tag(sessions), "3 sessions");
    EXPECT_EQ(groups[1].displayName, "Brave \u00B7 Work");
    EXPECT_EQ(groups[1].consumers, std::vector<EngineConsumer>{consumers[5]});

    EXPECT_TRUE(MemoryMap::visibleConsumers({}, false, {}).empty());
}

TEST(MemoryMap, ShortList) {
    std::vector<EngineConsumer> consumers;
    // Sizes run from 1000 down to 991, so app9 is the tenth group. The three consumers added next
    // are far smaller and would miss a plain top nine.
    for (int i = 0; i < 10; ++i)
        consumers.push_back(consumer("app" + std::to_string(i), "app", 1000.0 - i, {i + 10}));
    consumers.push_back(consumer("Chrome", "browser", 5, {99}, "Default"));
    consumers.push_back(consumer("Chromium", "kept_profile", 4, {98}, "agent"));
    consumers.push_back(consumer("tail", "app", 3, {97}));

    struct Row {
        const char* name;
        bool showAll;
        std::set<std::string> pinned;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> firstNine = {"app0|", "app1|", "app2|", "app3|", "app4|",
                                                "app5|", "app6|", "app7|", "app8|"};
    // Builds an expected list from a copy of the first nine ids, which stay the same in each row.
    auto plus = [&](std::vector<std::string> extra) {
        auto out = firstNine;
        out.insert(out.end(), extra.begin(), extra.end());
        return out;
    };
    // The short list is the nine largest groups plus browser and pinned groups from further down,
    // left in size order rather than appended: pinned app9 stands before Chrome. Pins that match
    // nothing are ignored, and a pin already inside the nine adds no second entry. "tail" shows up
    // just with showAll.
    const std::vector<Row> rows = {
        {"short list keeps browsers", false, {}, plus({"Chrome|Default", "Chromium|agent"})},
        {"pinned tenth group stays",
         false,
         {"app9|"},
         plus({"app9|", "Chrome|Default", "Chromium|agent"})},
        {"pin of a group in the first nine changes nothing",
         false,
         {"app0|", "nothing"},
         plus({"Chrome|Default", "Chromium|agent"})},
        {"show all", true, {}, plus({"app9|", "Chrome|Default", "Chromium|agent", "tail|"})},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ids(MemoryMap::visibleConsumers(consumers, row.showAll, row.pinned)),
                  row.expected)
            << row.name;
    }
}

TEST(MemoryMap, Tags) {
    // Goes through the real grouping so that each tag is tested on a group as the map would build
    // it. at(0) refers into a temporary vector, but the lambda returns by value, so the group is
    // copied out in time.
    const auto group = [](EngineConsumer c) {
        return MemoryMap::visibleConsumers({c}, true, {}).at(0);
    };
    // The kind is looked at before the detail text: "12 tabs" is ignored for browsers and shown
    // for a plain app, with parentheses removed throughout. An app without detail falls back to
    // its process count. The session count has no singular form.
    const std::vector<std::pair<ConsumerGroup, std::string>> rows = {
        {group(consumer("claude", "agent_session", 1, {1})), "1 sessions"},
        {group(consumer("Chrome", "one_off_profile", 1, {1}, "p", "12 tabs")),
         "leftover automation browser"},
        {group(consumer("Chrome", "kept_profile", 1, {1}, "p")), "agent browser, kept"},
        {group(consumer("Chrome", "agent_profile", 1, {1}, "p")), "agent browser, in use"},
        {group(consumer("Chrome", "browser", 1, {1}, "p", "(12 tabs)")), "your browser"},
        {group(consumer("claude", "agent", 1, {1})), "AI coding tool"},
        {group(consumer("Slack", "app", 1, {1}, std::nullopt, "(12 tabs)")), "12 tabs"},
        {group(consumer("Slack", "app", 1, {1}, std::nullopt, "a (b) (c)")), "a b c"},
        {group(consumer("Slack", "app", 1, {1})), "1 process"},
        {group(consumer("Slack", "app", 1, {1, 2})), "2 processes"},
        {group(consumer("Slack", "app", 1, {})), "0 processes"},
    };
    for (const auto& [g, text] : rows) EXPECT_EQ(MemoryMap::tag(g), text) << g.id;
}

// Absent consumers (nullopt) and an empty list are different inputs, which is why the parameter is
// optional; both must lead to a map without consumer pieces.
EngineSnapshot snapshot(double ramUsed, double ramTotal, std::optional<double> compressed,
                        double swapUsed, std::optional<std::vector<EngineConsumer>> consumers) {
    EngineSnapshot s;
    s.ram_used_mb = ramUsed;
    s.ram_total_mb = ramTotal;
    s.compressed_mb = compressed;
    s.swap_used_mb = swapUsed;
    s.consumers = std::move(consumers);
    return s;
}

// A segment cut down to id and size. The comparison of sizes is exact, so the table uses numbers
// whose scaling leaves no rounding error.
struct Piece {
    std::string id;
    double mb;
    friend bool operator==(const Piece&, const Piece&) = default;
};
// Lets a failed comparison print the pieces as "id=size" instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Piece& p) { return os << p.id << "=" << p.mb; }

std::vector<Piece> pieces(const std::vector<Segment>& segments) {
    std::vector<Piece> out;
    for (const auto& s : segments) out.push_back({s.id, s.mb});
    return out;
}

TEST(MemoryMap, SegmentSizes) {
    const std::vector<EngineConsumer> two = {consumer("A", "app", 3000, {1}),
                                             consumer("B", "app", 1000, {2})};
    struct Row {
        const char* name;
        EngineSnapshot snap;
        std::vector<Piece> expected;
    };
    // App memory is used RAM minus the compressor, capped at used RAM. Consumers that fit leave
    // the rest to "other". Otherwise they shrink by one factor: 6000 - 4000 leaves 2000 for 4000
    // MB of consumers, so 3000 becomes 1500 and 1000 becomes 500. Consumer pieces stay even at
    // size 0, while "other", compressor, free and swap are left out when nothing remains for them.
    const std::vector<Row> rows = {
        {"no consumers: all app memory is other",
         snapshot(8000, 16000, 2000, 500, std::vector<EngineConsumer>{}),
         {{"other", 6000}, {"compressor", 2000}, {"free", 8000}, {"swap", 500}}},
        {"consumers absent",
         snapshot(8000, 16000, std::nullopt, 0, std::nullopt),
         {{"other", 8000}, {"free", 8000}}},
        {"consumers fit",
         snapshot(8000, 16000, 1000, 0, two),
         {{"A|", 3000}, {"B|", 1000}, {"other", 3000}, {"compressor", 1000}, {"free", 8000}}},
        {"consumers scaled down to app memory",
         snapshot(6000, 8000, 4000, 0, two),
         {{"A|", 1500}, {"B|", 500}, {"compressor", 4000}, {"free", 2000}}},
        {"compressor beyond used RAM is clamped",
         snapshot(6000, 8000, 9000, 0, two),
         {{"A|", 0}, {"B|", 0}, {"compressor", 6000}, {"free", 2000}}},
        {"used beyond total: no free piece",
         snapshot(9000, 8000, std::nullopt, 100, two),
         {{"A|", 3000}, {"B|", 1000}, {"other", 5000}, {"swap", 100}}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(pieces(MemoryMap::segments(row.snap)), row.expected) << row.name;
}

TEST(MemoryMap, SegmentRolesColoursAndPids) {
    std::vector<EngineConsumer> consumers = {
        consumer("Chrome", "one_off_profile", 900, {5, 6}, "tmp"),
        consumer("Chrome", "browser", 800, {7}, "Default"),
    };
    for (int i = 0; i < 10; ++i)
        consumers.push_back(consumer("app" + std::to_string(i), "app", 500.0 - i, {100 + i}));
    consumers.push_back(consumer("claude", "agent_session", 1, {300, 301}));
    const auto segs = MemoryMap::segments(snapshot(20000, 32000, 100, 10, consumers));
    // Two browser pieces, nine ordinary groups (the tenth and the sessions fall off the short
    // list).
    ASSERT_EQ(segs.size(), 2u + 7u + 4u);
    EXPECT_EQ(segs[0].color, Palette::close);
    EXPECT_EQ(segs[0].role, Segment::Role::consumer);
    EXPECT_EQ(segs[0].kind, ConsumerKind::oneOffProfile);
    EXPECT_EQ(segs[0].label, "Chrome \u00B7 tmp");
    EXPECT_EQ(segs[0].pids, (std::set<std::int32_t>{5, 6}));
    EXPECT_EQ(segs[1].color, Palette::caution);
    for (std::size_t i = 0; i < 7; ++i) {
        // The ramp index counts just the pieces coloured from the ramp, so the first app starts at
        // opacityRamp[0] although two browser pieces stand before it.
        EXPECT_EQ(segs[2 + i].color, DashboardColor::label(MemoryMap::opacityRamp[i])) << i;
    }
    const Segment& other = segs[9];
    EXPECT_EQ(other.id, "other");
    EXPECT_EQ(other.label, "Everything else");
    EXPECT_EQ(other.role, Segment::Role::other);
    EXPECT_EQ(other.color, DashboardColor::label(0.16));
    // The nine largest groups are the two browsers and app0 to app6. The pids of app7 to app9 and
    // of the sessions are therefore collected here, so that this piece can still be traced to its
    // processes.
    EXPECT_EQ(other.pids, (std::set<std::int32_t>{107, 108, 109, 300, 301}));
    EXPECT_EQ(segs[10].label, "Compressor");
    EXPECT_EQ(segs[10].role, Segment::Role::compressor);
    EXPECT_EQ(segs[10].color, DashboardColor::clear());
    EXPECT_TRUE(segs[10].pids.empty());
    EXPECT_EQ(segs[11].label, "Free");
    EXPECT_EQ(segs[12].label, "On disk");
    EXPECT_EQ(segs[12].role, Segment::Role::swap);

    // Past the ninth ordinary piece the ramp holds its last value.
    std::vector<EngineConsumer> many;
    // These are agent browsers, which keep their place beyond the ninth, so all twelve get a piece
    // and index 11 is still one of them.
    for (int i = 0; i < 12; ++i)
        many.push_back(consumer("c" + std::to_string(i), "agent_profile", 100.0 - i, {i}, "p"));
    const auto rampSegs = MemoryMap::segments(snapshot(20000, 32000, std::nullopt, 0, many));
    EXPECT_EQ(rampSegs[8].color, DashboardColor::label(0.16));
    EXPECT_EQ(rampSegs[11].color, DashboardColor::label(0.16));
}

TEST(MemoryMap, OddInputStaysDefined) {
    // Duplicate ids, enormous sizes and pids at the edges of 32 bits.
    std::vector<EngineConsumer> consumers = {
        consumer("A", "app", 1e308, {2147483647}),
        consumer("A", "app", 1e308, {-2147483647 - 1}),
        consumer("s", "agent_session", 1e308, {1}),
        consumer("s", "agent_session", 1e308, {1}),
    };
    // The two "A" consumers have the same id but are not merged; just the sessions are. That makes
    // three groups.
    const auto groups = MemoryMap::visibleConsumers(consumers, true, {});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].id, "agent_sessions");  // the sum overflows to infinity and sorts first
    const auto segs = MemoryMap::segments(snapshot(1e308, 1e308, std::nullopt, 0, consumers));
    // The overflowing total scales every piece to nothing; the used RAM is drawn as "other".
    ASSERT_EQ(segs.size(), 4u);
    EXPECT_EQ(segs[3].id, "other");
    // Multiplying an infinite size by a zero factor gives NaN, so scaling has to handle that case
    // itself. isfinite rejects NaN as well as infinity.
    for (const auto& piece : segs) EXPECT_TRUE(std::isfinite(piece.mb)) << piece.id;
}

}  // namespace
}  // namespace tarnwick
