/*
 * Checks the JSON form of the stall ledger in both directions. A sample ledger with full and
 * sparse entries is encoded and decoded again, and the encoded text is also parsed on its own to
 * pin key names and omitted fields. Further tests feed the decoder an older layout, a valid
 * document with one place changed at a time, and a very large ledger. Together they show that one
 * malformed known field refuses the whole text, while absent optional fields and unknown keys are
 * accepted.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/atomic_file.h"
#include "ledger/ledger_file_format.h"

namespace tarnwick {
namespace {

using nlohmann::json;

// A missing fixture is reported by name and yields an empty string, which the decoder refuses, so
// the calling test stops at its own assertion. EXPECT is used because the fatal ASSERT macros
// cannot return from a function that has a result.
std::string ledgerFixture(const std::string& name) {
    auto text = readWholeFile(std::string(CORE_FIXTURES_DIR) + "/ledger/" + name);
    EXPECT_TRUE(text) << name;
    return text.value_or("");
}

LedgerAction sampleAction(double at, std::optional<ActionCause> cause,
                          std::optional<double> measured) {
    LedgerAction a;
    a.id = Uuid::random();
    a.at = at;
    a.label = "Close one-off browser profile x (Google Chrome)";
    a.source = "autopilot";
    // Covers both ends of the 32-bit range and zero. The minimum is written as a subtraction
    // because 2147483648 does not fit in an int, so negating it would give a wider type that the
    // braces refuse to narrow.
    a.pids = {-2147483647 - 1, 0, 4211, 2147483647};
    a.estimatedReclaimMB = 812;
    a.measuredFreedMB = measured;
    a.heldAtActionMB = 20480.75;
    a.cause = std::move(cause);
    return a;
}

// Builds one closed incident with every optional set and one open incident with its optionals left
// out, so both forms go through the same encoding.
StallLedger sampleLedger() {
    const ActionCause sheet{ActionCause::Trigger::sheetButton, 1001, "Close", "mouse age 0.12s",
                            "org.mozilla.firefox"};
    const ActionCause autopilot{ActionCause::Trigger::autopilot, std::nullopt, std::nullopt, "none",
                                "none"};
    StallLedger ledger;
    StallIncident closed;
    closed.id = Uuid::random();
    // This fraction has no exact binary form, so the equality checks pass only if enough digits
    // are written to restore the same double.
    closed.start = 786000000.123456;
    closed.end = 786000300.5;
    closed.peakLevel = StallLevel::critical;
    closed.peakSwapPct = 91.25;
    closed.minimumPressureFreePct = 9;
    closed.actions = {sampleAction(786000100.000001, sheet, 512.5)};
    ledger.incidents = {closed};
    StallIncident open;
    open.id = Uuid::random();
    open.start = -1234.5;  // dates before 2001 are negative
    open.peakLevel = StallLevel::warn;
    open.peakSwapPct = 0;
    open.actions = {sampleAction(1e12, autopilot, std::nullopt)};
    ledger.active = open;
    // Tests address these entries by position: 0 has the full sheet cause, 1 has no cause and
    // belongs to no incident, 2 has the autopilot cause without button or alert response.
    ledger.actions = {closed.actions[0], sampleAction(786000200, std::nullopt, 0), open.actions[0]};
    ledger.okSince = 786000400.75;
    return ledger;
}

TEST(LedgerFileFormat, RoundTripsFieldByField) {
    const StallLedger original = sampleLedger();
    const std::string text = encodeLedger(original);
    EXPECT_EQ(text.find('\n'), std::string::npos);  // compact
    auto decoded = decodeLedger(text);
    ASSERT_TRUE(decoded) << decoded.error;
    const StallLedger& back = *decoded.value;

    // The fields are compared one by one first so that a failure names the field. The whole-ledger
    // comparison at the end then covers what the list leaves out.
    ASSERT_EQ(back.incidents.size(), 1u);
    const StallIncident& i = back.incidents[0];
    EXPECT_EQ(i.id, original.incidents[0].id);
    EXPECT_EQ(i.start, original.incidents[0].start);
    EXPECT_EQ(i.end, original.incidents[0].end);
    EXPECT_EQ(i.peakLevel, StallLevel::critical);
    EXPECT_EQ(i.peakSwapPct, 91.25);
    EXPECT_EQ(i.minimumPressureFreePct, 9);
    ASSERT_EQ(i.actions.size(), 1u);
    const LedgerAction& a = i.actions[0];
    const LedgerAction& o = original.incidents[0].actions[0];
    EXPECT_EQ(a.id, o.id);
    EXPECT_EQ(a.at, o.at);
    EXPECT_EQ(a.label, o.label);
    EXPECT_EQ(a.source, o.source);
    EXPECT_EQ(a.pids, o.pids);
    EXPECT_EQ(a.estimatedReclaimMB, o.estimatedReclaimMB);
    EXPECT_EQ(a.measuredFreedMB, o.measuredFreedMB);
    EXPECT_EQ(a.heldAtActionMB, o.heldAtActionMB);
    EXPECT_EQ(a.cause, o.cause);
    // Fatal, because the next lines dereference the open incident.
    ASSERT_TRUE(back.active);
    EXPECT_EQ(back.active->start, -1234.5);
    EXPECT_EQ(back.active->end, std::nullopt);
    EXPECT_EQ(back.active->minimumPressureFreePct, std::nullopt);
    EXPECT_EQ(back.active->actions[0].cause, original.active->actions[0].cause);
    EXPECT_EQ(back.actions, original.actions);
    EXPECT_EQ(back.okSince, 786000400.75);
    EXPECT_EQ(back, original);
}

TEST(LedgerFileFormat, WritesTheSharedConventions) {
    StallLedger ledger = sampleLedger();
    // Empties only the open incident's own list. The top-level list holds separate copies, so
    // entry 2 must still be written below.
    ledger.active->actions.clear();
    const json doc = json::parse(encodeLedger(ledger));
    const json& incident = doc["incidents"][0];
    EXPECT_EQ(incident["id"], ledger.incidents[0].id.toString());
    // The UUID text must use upper-case hex digits, although the decoder also takes lower case.
    EXPECT_EQ(incident["id"].get<std::string>().find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(incident["peakLevel"], "Critical");
    EXPECT_EQ(doc["active"]["peakLevel"], "Warn");
    EXPECT_TRUE(incident["start"].is_number());
    // An unset optional is left out entirely instead of being written as null.
    EXPECT_FALSE(doc["active"].contains("end"));
    EXPECT_FALSE(doc["active"].contains("minimumPressureFreePct"));
    const json& loose = doc["actions"][1];
    EXPECT_FALSE(loose.contains("cause"));
    EXPECT_TRUE(loose["estimatedReclaimMB"].is_number_integer());
    const json& cause = doc["actions"][0]["cause"];
    EXPECT_EQ(cause, json::parse(R"({"trigger":"sheet_button","alertResponse":1001,"button":"Close",
                                     "input":"mouse age 0.12s","frontmostApp":"org.mozilla.firefox"})"));
    EXPECT_FALSE(doc["actions"][2]["cause"].contains("button"));
    EXPECT_FALSE(doc["actions"][2]["cause"].contains("alertResponse"));
    EXPECT_FALSE(doc["actions"][2].contains("measuredFreedMB"));
    EXPECT_EQ(doc["okSince"], 786000400.75);

    StallLedger bare;
    // Both lists are written even when empty, while the open incident and okSince disappear when
    // unset.
    EXPECT_EQ(json::parse(encodeLedger(bare)), json::parse(R"({"incidents":[],"actions":[]})"));
}

// When the top-level list is absent, the decoder gathers the actions from the incidents
// themselves. The order matters here: the open incident's action comes first, followed by those of
// the closed ones.
TEST(LedgerFileFormat, ReadsTheOlderLayoutWithoutTopLevelActions) {
    auto decoded = decodeLedger(ledgerFixture("legacy.json"));
    ASSERT_TRUE(decoded) << decoded.error;
    const StallLedger& ledger = *decoded.value;
    ASSERT_EQ(ledger.incidents.size(), 3u);
    ASSERT_TRUE(ledger.active);
    EXPECT_EQ(ledger.okSince, 786300030);
    std::vector<std::string> labels;
    for (const auto& a : ledger.actions) labels.push_back(a.label);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Quit Zoom", "Quit Slack (3 windows)", "Stop node worker",
                                        "Close one-off browser profile x (Google Chrome)"}));
    EXPECT_EQ(ledger.actions[0], ledger.active->actions[0]);
    EXPECT_EQ(ledger.actions[1].id.toString(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(ledger.actions[1].measuredFreedMB, 512.5);
    EXPECT_EQ(ledger.actions[1].cause->alertResponse, 1001);
    EXPECT_EQ(ledger.actions[2].cause->trigger, ActionCause::Trigger::autopilot);
    EXPECT_FALSE(ledger.actions[3].cause);
    EXPECT_EQ(ledger.incidents[0].start, 786000000.5);
    EXPECT_EQ(ledger.incidents[0].peakLevel, StallLevel::critical);
    EXPECT_EQ(ledger.incidents[0].minimumPressureFreePct, 9);
    EXPECT_FALSE(ledger.incidents[1].minimumPressureFreePct);
    // Written back, the actions are kept at top level.
    EXPECT_TRUE(json::parse(encodeLedger(ledger)).contains("actions"));
}

// A valid single-action ledger; each row changes one place of it.
json validDocument() {
    return json::parse(
        R"({"incidents":[{"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","start":786100000,"end":786100060,
        "peakLevel":"Warn","peakSwapPct":76,"actions":[]}],
        "actions":[{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","at":786000100,"label":"Quit Slack","source":"menu",
        "pids":[977],"estimatedReclaimMB":640,"heldAtActionMB":20000,
        "cause":{"trigger":"menu","input":"mouse age 0.10s","frontmostApp":"none"}}]})");
}

TEST(LedgerFileFormat, DecidesWhatIsALedger) {
    struct Row {
        const char* name;
        // A JSON pointer to the one place that changes. Assigning through it creates a key that is
        // not there yet, which is how "extra" and "active" get into the document.
        const char* pointer;
        bool remove;
        // Ignored when the row removes its place.
        json value;
        bool reads;
    };
    // The blank line parts accepted rows from refused ones. Some pairs mark a boundary: 640.0 is a
    // whole number and reads, 640.5 does not; null is fine for the optional end but not for the
    // required label. The pid 4294967297 is 2^32 + 1 and would turn into 1 if it were cut to 32
    // bits. The first row removes a key the document does not have, so it tests the document
    // unchanged.
    const std::vector<Row> rows = {
        {"as written", "/okSince", true, nullptr, true},
        {"lower-case UUID", "/actions/0/id", false, "0f8fad5b-d9cb-469f-a165-70867728950e", true},
        {"negative date", "/actions/0/at", false, -1e9, true},
        {"huge date", "/incidents/0/end", false, 1e300, true},
        {"no incidents", "/incidents", true, nullptr, true},
        {"null optional", "/incidents/0/end", false, nullptr, true},
        {"unknown keys", "/actions/0/extra", false, json::array({1, 2}), true},
        {"estimate written as 640.0", "/actions/0/estimatedReclaimMB", false, 640.0, true},
        {"no cause", "/actions/0/cause", true, nullptr, true},

        {"lower-case level", "/incidents/0/peakLevel", false, "warn", false},
        {"unknown level", "/incidents/0/peakLevel", false, "Unknown", false},
        {"UUID without dashes", "/actions/0/id", false, "0F8FAD5BD9CB469FA16570867728950E", false},
        {"UUID in braces", "/actions/0/id", false, "{0F8FAD5B-D9CB-469F-A165-70867728950E}", false},
        {"UUID as number", "/actions/0/id", false, 7, false},
        {"fractional estimate", "/actions/0/estimatedReclaimMB", false, 640.5, false},
        {"pid beyond 32 bits", "/actions/0/pids/0", false, 4294967297ll, false},
        {"date as text", "/actions/0/at", false, "2026-01-01", false},
        {"missing label", "/actions/0/label", true, nullptr, false},
        {"missing held", "/actions/0/heldAtActionMB", true, nullptr, false},
        {"null label", "/actions/0/label", false, nullptr, false},
        {"incident without actions", "/incidents/0/actions", true, nullptr, false},
        {"incident without start", "/incidents/0/start", true, nullptr, false},
        {"cause with unknown trigger", "/actions/0/cause/trigger", false, "keyboard", false},
        {"cause without input", "/actions/0/cause/input", true, nullptr, false},
        {"actions not a list", "/actions", false, json::object(), false},
        {"active not an object", "/active", false, json::array(), false},
        {"okSince as text", "/okSince", false, "now", false},
    };
    for (const auto& row : rows) {
        json doc = validDocument();
        const json::json_pointer ptr(row.pointer);
        if (row.remove) {
            // Removal goes through the enclosing object, since a key is erased from its container:
            // for "/actions/0/label" that is "/actions/0" and the key "label".
            doc[ptr.parent_pointer()].erase(ptr.back());
        } else {
            doc[ptr] = row.value;
        }
        auto decoded = decodeLedger(doc.dump());
        EXPECT_EQ(bool(decoded), row.reads) << row.name << ": " << decoded.error;
    }
    const std::string valid = validDocument().dump();
    // These fail as a whole text: empty, valid JSON that is not an object, cut short by its last
    // three closing brackets, and followed by one stray character.
    for (const std::string& text : {std::string(), std::string("null"), std::string("[]"),
                                    valid.substr(0, valid.size() - 3), valid + "x"}) {
        EXPECT_FALSE(decodeLedger(text)) << text;
    }
}

TEST(LedgerFileFormat, AHundredThousandActions) {
    const std::string one =
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","at":786000000,"label":"Stop x",)"
        R"("source":"autopilot","pids":[4211],"estimatedReclaimMB":8,"heldAtActionMB":2})";
    std::string text = R"({"actions":[)" + one;
    // Starts at 1 because the first action is already in the text, which also keeps the commas
    // strictly between entries and the total at 100,000.
    for (int i = 1; i < 100'000; ++i) text += "," + one;
    text += "]}";
    auto decoded = decodeLedger(text);
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(decoded.value->actions.size(), 100'000u);
    // All older than 90 days at the next reading: the rules drop them.
    decoded.value->ingest(StallLevel::ok, {}, fromSecondsSince2001(786000000 + 91 * 86'400.0));
    // The reading lies 91 × 86,400 = 7,862,400 seconds after the actions, one day past the limit.
    EXPECT_TRUE(decoded.value->actions.empty());
}

// JSON has no NaN or infinity, and the library would write null in their place, losing the amount.
// The encoder therefore substitutes finite numbers: NaN becomes 0, and the infinities become the
// largest double of the same sign.
TEST(LedgerFileFormat, NonFiniteAmountsStayReadable) {
    StallLedger ledger;
    ledger.actions = {sampleAction(1, std::nullopt, std::nan("")),
                      sampleAction(2, std::nullopt, HUGE_VAL)};
    ledger.actions[1].heldAtActionMB = -HUGE_VAL;
    auto decoded = decodeLedger(encodeLedger(ledger));
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_EQ(decoded.value->actions[0].measuredFreedMB, 0);
    EXPECT_EQ(decoded.value->actions[1].measuredFreedMB, DBL_MAX);
    EXPECT_EQ(decoded.value->actions[1].heldAtActionMB, -DBL_MAX);
}

}  // namespace
}  // namespace tarnwick
