/*
 * Checks the JSON documents and the plain text report made from a snapshot, its consumers, the
 * advice and the thresholds. The tests build these values by hand and check that the returned
 * Result is ok before they read its value. Two of them compare a whole document byte for byte, so
 * a change in key order, indentation or number format fails them; others parse the document first
 * and look at single members. The one-shot tests pass a lambda as the snapshot source, so nothing
 * is sampled from the machine.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "advise/analyze.h"
#include "output/document.h"
#include "output/one_shot.h"

namespace tarnwick {
namespace {

// The tail shared by both byte-for-byte documents. "thresholds" sorts after every other top-level
// key, so this text also carries the closing brace and the final newline. The figures are those of
// a default Thresholds{}, so changing a default means changing this text too.
const char* const kThresholds =
    "  \"thresholds\": {\n"
    "    \"compressor_warn_mb\": 4096,\n"
    "    \"load_crit_per_core\": 10.0,\n"
    "    \"load_warn_per_core\": 4.0,\n"
    "    \"pressure_crit_free_pct\": 15,\n"
    "    \"pressure_warn_free_pct\": 35,\n"
    "    \"swap_crit_pct\": 85.0,\n"
    "    \"swap_warn_pct\": 75.0\n"
    "  }\n"
    "}\n";

// Fixes how missing data is written: an unset optional figure such as compressed_mb becomes null,
// and an empty actions, reasons or consumers list stays as [], but an empty breakdown is left out
// altogether.
TEST(SnapshotDocument, EmptyListsAbsentFiguresAndFraming) {
    Snapshot s;
    s.ram_total_mb = 16384;
    s.ram_used_mb = 9000;
    s.load_1m = 2.0;
    s.ncpu = 8;
    // The braces fill level, headline, reasons, actions and breakdown in that order.
    Advice a{Level::Ok, "Memory healthy, swap 0%", {}, {}, {}};
    const auto doc = snapshot_document(s, {}, a, Thresholds{});
    ASSERT_TRUE(doc.ok());
    // The std::string wrapper is needed because kThresholds is a plain pointer, and two C strings
    // cannot be joined with +. Doubles keep a decimal point even when whole, so 2.0 is not written
    // as 2.
    EXPECT_EQ(doc.value(), std::string("{\n"
                                       "  \"advice\": {\n"
                                       "    \"actions\": [],\n"
                                       "    \"headline\": \"Memory healthy, swap 0%\",\n"
                                       "    \"level\": \"Ok\",\n"
                                       "    \"reasons\": []\n"
                                       "  },\n"
                                       "  \"compressed_mb\": null,\n"
                                       "  \"consumers\": [],\n"
                                       "  \"load_1m\": 2.0,\n"
                                       "  \"ncpu\": 8,\n"
                                       "  \"pressure_free_pct\": null,\n"
                                       "  \"pressure_level\": null,\n"
                                       "  \"ram_total_mb\": 16384,\n"
                                       "  \"ram_used_mb\": 9000,\n"
                                       "  \"swap_pct\": 0.0,\n"
                                       "  \"swap_total_mb\": 0,\n"
                                       "  \"swap_used_mb\": 0,\n") +
                               kThresholds);
}

// Fills the optional members so that their places in the sorted key order are fixed as well. The
// first consumer and the first action leave theirs unset, which shows that detail, profile and
// root_pid are omitted there rather than written as null.
TEST(SnapshotDocument, FullMembersInByteOrder) {
    Snapshot s;
    s.compressed_mb = 1200;
    s.pressure_free_pct = 30;
    s.pressure_level = 2;
    s.swap_pct = 12.5;
    s.swap_total_mb = 4096;
    s.swap_used_mb = 512;
    s.load_1m = 0.1 + 0.2;  // shortest round trip: 0.30000000000000004
    s.ncpu = 10;

    Consumer app;
    app.name = "Slack";
    app.kind = "app";
    app.mb = 812;
    app.pids = {101, 102};
    Consumer browser;
    browser.name = "Google Chrome";
    browser.kind = "agent_profile";
    browser.mb = 640;
    // A negative pid must come through with its sign, as -5.
    browser.pids = {-5};
    browser.profile = "runs/x";
    browser.detail = "headless, \"agent\" \xC2\xB7 3 tabs";
    browser.root_pid = 7;

    // The kind is left at its default, which the document writes as "quit".
    AdviceAction quit;
    quit.label = "Quit Slack";
    quit.pids = {101, 102};
    quit.reclaim_mb = 812;
    quit.auto_safe = true;
    // With pids, reclaim_mb and auto_safe unset, this action still writes [], 0 and false; only an
    // absent detail is dropped. The line break in its detail appears in the JSON as a backslash
    // and an n.
    AdviceAction guide;
    guide.kind = ActionKind::Guide;
    guide.label = "Close tabs";
    guide.detail = "line one\nline two";
    Advice a{Level::Warn,
             "Memory is getting tight, 30% free",
             {"why"},
             {quit, guide},
             {"Slack: 812 MB (2 procs)"}};

    const auto doc = snapshot_document(s, {app, browser}, a, Thresholds{});
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc.value(),
              std::string("{\n"
                          "  \"advice\": {\n"
                          "    \"actions\": [\n"
                          "      {\n"
                          "        \"auto_safe\": true,\n"
                          "        \"kind\": \"quit\",\n"
                          "        \"label\": \"Quit Slack\",\n"
                          "        \"pids\": [\n"
                          "          101,\n"
                          "          102\n"
                          "        ],\n"
                          "        \"reclaim_mb\": 812\n"
                          "      },\n"
                          "      {\n"
                          "        \"auto_safe\": false,\n"
                          "        \"detail\": \"line one\\nline two\",\n"
                          "        \"kind\": \"guide\",\n"
                          "        \"label\": \"Close tabs\",\n"
                          "        \"pids\": [],\n"
                          "        \"reclaim_mb\": 0\n"
                          "      }\n"
                          "    ],\n"
                          "    \"breakdown\": [\n"
                          "      \"Slack: 812 MB (2 procs)\"\n"
                          "    ],\n"
                          "    \"headline\": \"Memory is getting tight, 30% free\",\n"
                          "    \"level\": \"Warn\",\n"
                          "    \"reasons\": [\n"
                          "      \"why\"\n"
                          "    ]\n"
                          "  },\n"
                          "  \"compressed_mb\": 1200,\n"
                          "  \"consumers\": [\n"
                          "    {\n"
                          "      \"kind\": \"app\",\n"
                          "      \"mb\": 812,\n"
                          "      \"name\": \"Slack\",\n"
                          "      \"pids\": [\n"
                          "        101,\n"
                          "        102\n"
                          "      ]\n"
                          "    },\n"
                          "    {\n"
                          "      \"detail\": \"headless, \\\"agent\\\" \xC2\xB7 3 tabs\",\n"
                          "      \"kind\": \"agent_profile\",\n"
                          "      \"mb\": 640,\n"
                          "      \"name\": \"Google Chrome\",\n"
                          "      \"pids\": [\n"
                          "        -5\n"
                          "      ],\n"
                          "      \"profile\": \"runs/x\",\n"
                          "      \"root_pid\": 7\n"
                          "    }\n"
                          "  ],\n"
                          "  \"load_1m\": 0.30000000000000004,\n"
                          "  \"ncpu\": 10,\n"
                          "  \"pressure_free_pct\": 30,\n"
                          "  \"pressure_level\": 2,\n"
                          "  \"ram_total_mb\": 0,\n"
                          "  \"ram_used_mb\": 0,\n"
                          "  \"swap_pct\": 12.5,\n"
                          "  \"swap_total_mb\": 4096,\n"
                          "  \"swap_used_mb\": 512,\n") +
                  kThresholds);
}

// Puts control and direction-changing characters into each kind of free text and expects one
// U+FFFD for each of them, with the printable remainder of an escape sequence kept: ESC followed
// by [31mred becomes U+FFFD followed by [31mred.
TEST(SnapshotDocument, NamesFromOutsideAreShownWithControlAndBidiCharactersNeutralised) {
    // These are UTF-8 byte sequences: U+FFFD, the replacement character, then U+202E,
    // right-to-left override, and U+2066, left-to-right isolate.
    const std::string fffd = "\xEF\xBF\xBD";
    const std::string rlo = "\xE2\x80\xAE";
    const std::string isolate = "\xE2\x81\xA6";
    Consumer c;
    c.name = "evil" + rlo + "gpj.exe";
    c.kind = "agent_profile";
    c.profile = "runs/\x1B[31mred";
    // A detail may span lines, so its newline survives, while the tab at the end is replaced. The
    // action's detail below follows the same rule with a carriage return.
    c.detail = "line one\nline" + isolate + " two\t";
    AdviceAction quit;
    quit.label = "Quit \x1B]0;title\x07" + rlo;
    quit.detail = "first\nsecond\r";
    // C2 9B is the UTF-8 form of the single control character U+009B, so the two bytes give one
    // replacement, not two. The breakdown entry covers DEL, 7F, which lies above the printable
    // ASCII range.
    Advice a{Level::Warn, "Head\xC2\x9Bline", {"reason" + rlo}, {quit}, {"b\x7F"}};
    const auto doc = snapshot_document(Snapshot{}, {c}, a, Thresholds{});
    ASSERT_TRUE(doc.ok());
    // Parsing first means the rows compare decoded text, so they do not depend on how the writer
    // escapes it.
    const auto json = nlohmann::json::parse(doc.value());
    const struct {
        nlohmann::json::json_pointer at;
        std::string shown;
    } rows[] = {
        {"/consumers/0/name"_json_pointer, "evil" + fffd + "gpj.exe"},
        {"/consumers/0/profile"_json_pointer, "runs/" + fffd + "[31mred"},
        {"/consumers/0/detail"_json_pointer, "line one\nline" + fffd + " two" + fffd},
        {"/advice/actions/0/label"_json_pointer, "Quit " + fffd + "]0;title" + fffd + fffd},
        {"/advice/actions/0/detail"_json_pointer, "first\nsecond" + fffd},
        {"/advice/headline"_json_pointer, "Head" + fffd + "line"},
        {"/advice/reasons/0"_json_pointer, "reason" + fffd},
        {"/advice/breakdown/0"_json_pointer, "b" + fffd},
    };
    // at() throws when the pointer leads nowhere, so a member missing from the document fails the
    // test instead of being skipped.
    for (const auto& row : rows) EXPECT_EQ(json.at(row.at), row.shown) << row.at.to_string();
}

// Bytes that are not UTF-8 are treated differently from control characters: nothing is replaced,
// and the whole document is refused with an error. FF can never occur in valid UTF-8.
TEST(SnapshotDocument, InvalidTextIsASerialisationError) {
    Snapshot s;
    Advice a{Level::Ok, "bad \xFF headline", {}, {}, {}};
    const auto doc = snapshot_document(s, {}, a, Thresholds{});
    ASSERT_FALSE(doc.ok());
    EXPECT_EQ(doc.error().message, "could not serialise the snapshot document");
}

// The system-only document is the full one without "consumers", with "inventory": false, and
// with the advice's own members for what it has: a reader can tell it apart and read every
// figure the same way.
TEST(SystemSnapshotDocument, SameMembersAsTheFullDocumentButConsumers) {
    Snapshot s;
    s.ram_total_mb = 16384;
    s.ram_used_mb = 12000;
    s.swap_total_mb = 2048;
    s.swap_used_mb = 1600;
    // 1600 of 2048 MB is exactly 78.125 percent, between the default swap limits of 75 and 85.
    // Free memory of 27 percent likewise lies between 15 and 35, and a load of 3.5 on 4 cores is
    // 0.875 per core, below 4.0, so the expected level is Warn and not Critical.
    s.swap_pct = 78.125;
    s.compressed_mb = 300;
    s.oom_kills = 2;
    s.pressure_free_pct = 27;
    s.pressure_level = 2;
    s.load_1m = 3.5;
    s.ncpu = 4;
    // The same advice goes into both documents below, so a difference between them can come only
    // from the writers. Judging system figures alone yields reasons but no actions or breakdown.
    const Advice judged = analyze_system(s, Thresholds{}, EngineEnv{});
    EXPECT_EQ(judged.level, Level::Warn);
    EXPECT_FALSE(judged.reasons.empty());
    EXPECT_TRUE(judged.actions.empty());
    EXPECT_TRUE(judged.breakdown.empty());

    const auto light = system_snapshot_document(s, judged, Thresholds{});
    const auto full = snapshot_document(s, {}, judged, Thresholds{});
    ASSERT_TRUE(light.ok());
    ASSERT_TRUE(full.ok());
    auto lightDoc = nlohmann::json::parse(light.value());
    auto fullDoc = nlohmann::json::parse(full.value());
    // Dumping the parsed value again with an indent of 2 must reproduce the text, which proves
    // sorted keys, the layout and the single newline at the end without spelling out the document.
    EXPECT_EQ(lightDoc.dump(2) + "\n", light.value());
    EXPECT_EQ(lightDoc["inventory"], false);
    EXPECT_FALSE(lightDoc.contains("consumers"));
    EXPECT_FALSE(fullDoc.contains("inventory"));
    // Removing the one member peculiar to each side leaves two values that must be equal, so a
    // figure added to only one of the writers fails here.
    lightDoc.erase("inventory");
    fullDoc.erase("consumers");
    EXPECT_EQ(lightDoc, fullDoc);
    EXPECT_EQ(lightDoc["advice"]["actions"], nlohmann::json::array());
    EXPECT_FALSE(lightDoc["advice"].contains("breakdown"));
}

// Covers both outcomes of the system-only run: a failing source gives an error and no output, and
// a default Snapshot gives the text report, since the second argument is false.
TEST(OneShot, SystemOnlyJudgesTheSystemFiguresAlone) {
    const SnapshotSource failing = [] { return Result<Snapshot>(Error{"no meminfo", {}}); };
    const auto out = system_only_output(failing, true, Thresholds{}, EngineEnv{});
    ASSERT_FALSE(out.ok());
    // chain() joins the messages from the outermost inwards with ": ", so the source's own message
    // follows the context added by the call.
    EXPECT_EQ(out.error().chain(), "could not take a snapshot: no meminfo");

    const SnapshotSource fine = [] { return Result<Snapshot>(Snapshot{}); };
    const auto report = system_only_output(fine, false, Thresholds{}, EngineEnv{});
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report.value(), "[OK] Memory healthy, swap 0%\n");
}

// Does the same for the full run, here with an error that already has a cause. Context, message
// and cause must all survive in that order, giving three parts in the chain.
TEST(OneShot, ReturnsTheSamplingErrorWithContext) {
    const SnapshotSource failing = [] {
        return Result<Snapshot>(Error{"no process table", {"permission denied"}});
    };
    const auto out = one_shot_output(failing, true, Thresholds{}, EngineEnv{});
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().chain(),
              "could not take a snapshot: no process table: permission denied");

    const SnapshotSource fine = [] { return Result<Snapshot>(Snapshot{}); };
    const auto report = one_shot_output(fine, false, Thresholds{}, EngineEnv{});
    ASSERT_TRUE(report.ok());
    // A default Snapshot has no processes to report, so this line equals the one from the
    // system-only run.
    EXPECT_EQ(report.value(), "[OK] Memory healthy, swap 0%\n");
}

}  // namespace
}  // namespace tarnwick
