// Processes the system ended for want of memory, in the stall ledger and its file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/atomic_file.h"
#include "ledger/ledger_file_format.h"
#include "ledger/stall_ledger.h"
#include "tests/support/test_time.h"

namespace tarnwick {
namespace oom_kills_ledger_test {

using testing::at;
double stored(double seconds) { return secondsSince2001(at(seconds)); }
constexpr double kDay = 86'400;

LedgerOomKill kill(double seconds, std::string name, double mb, bool certain = true) {
    return {stored(seconds), std::move(name), mb, certain ? "kernel" : "snapshot", certain, {42}};
}

TEST(OomKillsInTheLedger, OpenAnIncidentOrJoinTheOpenOne) {
    StallLedger ledger;
    // Healthy machine: the kill opens an incident of its own, at least Warn.
    ledger.ingest(StallLevel::ok, {1000, 0, 0, 80}, at(0));
    ledger.recordOomKills({kill(5, "pellmark-test-helper", 64)}, StallLevel::ok, {1000, 0, 0, 80},
                          at(5));
    ASSERT_TRUE(ledger.active);
    EXPECT_EQ(ledger.active->start, stored(5));
    EXPECT_EQ(ledger.active->peakLevel, StallLevel::warn);
    ASSERT_EQ(ledger.active->oomKills.size(), 1u);
    EXPECT_EQ(ledger.active->oomKills[0].name, "pellmark-test-helper");

    // A later kill while it is open joins it and raises its level; it still closes after a
    // minute of health like any incident.
    ledger.recordOomKills({kill(10, "Firefox", 1500)}, StallLevel::critical, {}, at(10));
    EXPECT_EQ(ledger.active->oomKills.size(), 2u);
    EXPECT_EQ(ledger.active->peakLevel, StallLevel::critical);
    ledger.ingest(StallLevel::ok, {}, at(15));
    ledger.ingest(StallLevel::ok, {}, at(80));
    EXPECT_FALSE(ledger.active);
    ASSERT_EQ(ledger.incidents.size(), 1u);
    EXPECT_EQ(ledger.incidents[0].oomKills.size(), 2u);

    // Nothing to record opens nothing.
    StallLedger quiet;
    quiet.recordOomKills({}, StallLevel::critical, {}, at(0));
    EXPECT_FALSE(quiet.active);
}

TEST(OomKillsInTheLedger, SummaryListsTheLastSevenDaysNewestFirst) {
    StallLedger ledger;
    ledger.recordOomKills({kill(0, "old", 10)}, StallLevel::warn, {}, at(0));
    ledger.ingest(StallLevel::ok, {}, at(1));
    ledger.ingest(StallLevel::ok, {}, at(100));
    ledger.recordOomKills({kill(6 * kDay, "a", 20), kill(6 * kDay, "b", 30, false)},
                          StallLevel::warn, {}, at(6 * kDay));
    ledger.recordOomKills({kill(7 * kDay + 10, "c", 40)}, StallLevel::warn, {}, at(7 * kDay + 10));
    const auto summary = ledger.summary(at(7 * kDay + 20), 7);
    ASSERT_EQ(summary.oomKills.size(), 3u);
    EXPECT_EQ(summary.oomKills[0].name, "c");
    EXPECT_EQ(summary.oomKills[2].certain, false);
}

StallLedger ledgerWithKills() {
    StallLedger ledger;
    ledger.ingest(StallLevel::warn, {2000, 100, 10, 20}, at(0));
    ledger.recordOomKills({kill(3, "pellmark-test-helper", 63.5), kill(3, "Web Content", 0, false)},
                          StallLevel::warn, {}, at(3));
    return ledger;
}

TEST(OomKillsInTheLedger, FileRoundTripWithANewKeyOnly) {
    const StallLedger ledger = ledgerWithKills();
    const std::string text = encodeLedger(ledger);
    const auto decoded = decodeLedger(text);
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(*decoded.value, ledger);

    // The kills are one new key inside the incident; every key an older version reads is as it
    // was, and an incident without kills gains nothing.
    const auto doc = nlohmann::json::parse(text);
    const auto& incident = doc["active"];
    EXPECT_EQ(incident["oomKills"][0],
              nlohmann::json::parse(R"({"at":)" + nlohmann::json(stored(3)).dump() +
                                    R"(,"certain":true,"name":"pellmark-test-helper",)"
                                    R"("pids":[42],"sizeMB":63.5,"source":"kernel"})"));
    for (const char* key : {"id", "start", "peakLevel", "peakSwapPct", "actions"})
        EXPECT_TRUE(incident.contains(key)) << key;
    StallLedger plain;
    plain.ingest(StallLevel::warn, {}, at(0));
    EXPECT_FALSE(nlohmann::json::parse(encodeLedger(plain))["active"].contains("oomKills"));
}

TEST(OomKillsInTheLedger, AnOlderVersionsFileAndAnOlderReaderOfOurs) {
    // A file an older version wrote reads with no kills.
    const auto legacy = readWholeFile(std::string(CORE_FIXTURES_DIR) + "/ledger/legacy.json");
    ASSERT_TRUE(legacy);
    const auto old = decodeLedger(*legacy);
    ASSERT_TRUE(old) << old.error;
    for (const auto& incident : old.value->incidents) EXPECT_TRUE(incident.oomKills.empty());

    // An older reader knows no "oomKills": what it reads of our file is our ledger without them,
    // which is what this reader makes of the file with that key taken out.
    const StallLedger ours = ledgerWithKills();
    auto doc = nlohmann::json::parse(encodeLedger(ours));
    doc["active"].erase("oomKills");
    const auto withoutKills = decodeLedger(doc.dump());
    ASSERT_TRUE(withoutKills) << withoutKills.error;
    StallLedger expected = ours;
    expected.active->oomKills.clear();
    EXPECT_EQ(*withoutKills.value, expected);

    // A damaged kill is refused like any damaged entry.
    doc = nlohmann::json::parse(encodeLedger(ours));
    doc["active"]["oomKills"][0]["certain"] = "yes";
    EXPECT_FALSE(decodeLedger(doc.dump()));
}

}  // namespace oom_kills_ledger_test
}  // namespace tarnwick
