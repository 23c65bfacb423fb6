/*
 * Exercises the decoder that turns the engine's JSON text into a snapshot or an error message.
 * Most tests start from one full fixture document, change it as a JSON value, write it out again
 * and decode the result, so a failure points at that one change. The others pass raw text, for
 * input a JSON library would not write itself, such as broken syntax or repeated keys. Together
 * they fix which keys are required, which types and ranges are accepted, how shown texts are
 * cleaned and how large a document may be.
 */
#include <gtest/gtest.h>

#include <tuple>

#include <nlohmann/json.hpp>

#include "common/atomic_file.h"
#include "snapshot/snapshot_decoder.h"

namespace tarnwick {
namespace {

using nlohmann::json;

json fullDocument() {
    auto text = readWholeFile(std::string(CORE_FIXTURES_DIR) + "/snapshot/full.json");
    // ASSERT macros return void and cannot be used in a function with a result, so a missing
    // fixture is reported here and an empty object stands in for it to keep the parser from
    // throwing.
    EXPECT_TRUE(text);
    return json::parse(text.value_or("{}"));
}

TEST(SnapshotDecoder, ReadsTheWholeDocument) {
    // The indentation and the final newline check that white space in and after the document is
    // accepted. Other trailing bytes are refused in a later test.
    auto decoded = decodeSnapshot(fullDocument().dump(2) + "\n");
    // The value is dereferenced on the next line, so the test has to stop here if decoding failed.
    ASSERT_TRUE(decoded) << decoded.error;
    const EngineSnapshot& s = *decoded.value;
    EXPECT_EQ(s.swap_pct, 78.0);
    EXPECT_EQ(s.swap_used_mb, 3195);
    EXPECT_EQ(s.swap_total_mb, 4096);
    EXPECT_EQ(s.ram_used_mb, 15220);
    EXPECT_EQ(s.ram_total_mb, 16384);
    EXPECT_EQ(s.pressure_free_pct, 31);
    EXPECT_EQ(s.load_1m, 6.0);
    EXPECT_EQ(s.ncpu, 8);
    EXPECT_EQ(s.compressed_mb, 2048);
    ASSERT_TRUE(s.thresholds);
    // The fixture carries the same scale as the built-in fallback, so the seven figures need not
    // be repeated here.
    EXPECT_EQ(*s.thresholds, EngineThresholds::fallback());
    ASSERT_TRUE(s.consumers);
    ASSERT_EQ(s.consumers->size(), 4u);
    const EngineConsumer& chrome = (*s.consumers)[0];
    EXPECT_EQ(chrome.name, "Google Chrome");
    EXPECT_EQ(chrome.profile, "Default");
    EXPECT_EQ(chrome.kind, ConsumerKind::browser);
    EXPECT_EQ(chrome.mb, 3174);
    EXPECT_EQ(chrome.pids, (std::vector<std::int32_t>{501, 502, 503}));
    EXPECT_EQ(chrome.root_pid, 501);
    EXPECT_EQ(chrome.detail, "41 tabs");
    // A key that the fixture leaves out must read as no value, not as 0 or an empty text.
    EXPECT_EQ((*s.consumers)[1].root_pid, std::nullopt);
    EXPECT_EQ((*s.consumers)[3].profile, std::nullopt);
    EXPECT_EQ(s.advice.level, "Warn");
    EXPECT_EQ(s.advice.headline, "Memory is tight: swap is 78% used");
    EXPECT_EQ(s.advice.reasons.size(), 1u);
    ASSERT_TRUE(s.advice.breakdown);
    EXPECT_EQ(s.advice.breakdown->size(), 2u);
    ASSERT_EQ(s.advice.actions.size(), 3u);
    const EngineAction& close = s.advice.actions[0];
    EXPECT_EQ(close.reclaim_mb, 812);
    EXPECT_EQ(close.kind, "quit");
    EXPECT_EQ(close.auto_safe, true);
    EXPECT_EQ(close.pids, (std::vector<std::int32_t>{4211, 4215, 4230}));
    EXPECT_NE(close.detail->find('\n'), std::string::npos);
    EXPECT_EQ(s.advice.actions[1].detail, std::nullopt);
    EXPECT_EQ(s.advice.actions[2].id(), "Close heavy tabs in Google Chrome (41 tabs)");
    ASSERT_TRUE(s.process_starts);
    // Start times in the fixture follow 1000 + 7 * pid, so pid 501 has 4507. JSON object keys are
    // texts, so this also shows that they were converted to numbers.
    EXPECT_EQ(s.process_starts->at(501), 1000u + 501 * 7);
    EXPECT_EQ(s.process_starts->at(4230), 1000u + 4230 * 7);
}

// Each row changes one place of the full document: `remove` drops the key, otherwise the value
// at the pointer is replaced.
struct Mutation {
    const char* name;
    // A JSON pointer, in which a number selects an array item: /consumers/0/pids/1 is the second
    // pid of the first consumer.
    const char* pointer;
    bool remove;
    // Not used when the key is removed. Otherwise nullptr means a JSON null, which is a different
    // case from an absent key.
    json value;
    bool decodes;
    // Part of the message expected from a refused document. It is read only when decodes is false.
    const char* errorMentions = "";
};

TEST(SnapshotDecoder, RequiredOptionalAndTypedKeys) {
    // The first block must decode and the second must not. Optional keys may be absent or, where
    // tested, null, but one that is present with a wrong type is an error and not treated as
    // absent. Whole numbers may be written as 12.0 but not 12.5. Pids must fit 32 signed bits, so
    // 2147483647 passes and 2147483648 fails. Keys of process_starts are stricter and must be
    // plain positive pids: 4294967297 is 2^32 + 1 and would turn into pid 1 if it were cut to 32
    // bits.
    const std::vector<Mutation> rows = {
        {"no consumers", "/consumers", true, nullptr, true},
        {"no thresholds", "/thresholds", true, nullptr, true},
        {"no load", "/load_1m", true, nullptr, true},
        {"no ncpu", "/ncpu", true, nullptr, true},
        {"no compressor", "/compressed_mb", true, nullptr, true},
        {"no free percentage", "/pressure_free_pct", true, nullptr, true},
        {"free percentage null", "/pressure_free_pct", false, nullptr, true},
        {"compressor null", "/compressed_mb", false, nullptr, true},
        {"no breakdown", "/advice/breakdown", true, nullptr, true},
        {"no pressure level (unread)", "/pressure_level", true, nullptr, true},
        {"pressure level of any type (unread)", "/pressure_level", false, "high", true},
        {"unknown top-level key", "/future_key", false, json::object({{"x", 1}}), true},
        {"unknown action key", "/advice/actions/0/priority", false, 3, true},
        {"action without kind", "/advice/actions/1/kind", true, nullptr, true},
        {"action without auto_safe", "/advice/actions/1/auto_safe", true, nullptr, true},
        {"reclaim written as 12.0", "/advice/actions/0/reclaim_mb", false, 12.0, true},
        {"negative pid", "/consumers/0/pids/0", false, -1, true},
        {"largest 32-bit pid", "/consumers/0/pids/0", false, 2147483647, true},
        {"enormous but finite mb", "/consumers/0/mb", false, 1e308, true},
        {"integer swap percentage", "/swap_pct", false, 78, true},
        {"empty consumers", "/consumers", false, json::array(), true},
        {"empty actions", "/advice/actions", false, json::array(), true},
        {"level outside the vocabulary", "/advice/level", false, "Unknown", true},
        {"no process start times (an older engine)", "/process_starts", true, nullptr, true},
        {"no start time for a listed pid", "/process_starts/501", true, nullptr, true},
        {"start time at boot", "/process_starts/501", false, 0, true},
        {"system-only document", "/inventory", false, false, true},
        {"inventory written as a number", "/inventory", false, 0, false, "inventory"},

        {"no advice", "/advice", true, nullptr, false, "advice is missing"},
        {"no swap_pct", "/swap_pct", true, nullptr, false, "swap_pct is missing"},
        {"no ram_total_mb", "/ram_total_mb", true, nullptr, false, "ram_total_mb"},
        {"swap_pct null", "/swap_pct", false, nullptr, false, "swap_pct is null"},
        {"swap_pct as text", "/swap_pct", false, "78.0", false, "swap_pct is not a number"},
        {"swap_pct true", "/swap_pct", false, true, false, "swap_pct"},
        {"fractional reclaim", "/advice/actions/0/reclaim_mb", false, 12.5, false,
         "advice.actions[0].reclaim_mb is not a whole number"},
        {"reclaim as text", "/advice/actions/0/reclaim_mb", false, "812", false, "reclaim_mb"},
        {"reclaim beyond 64 bits", "/advice/actions/0/reclaim_mb", false, 18446744073709551615ull,
         false, "out of range"},
        {"pid beyond 32 bits", "/consumers/0/pids/1", false, 2147483648ll, false,
         "consumers[0].pids[1] is out of the 32-bit range"},
        {"pid below 32 bits", "/advice/actions/0/pids/0", false, -2147483649ll, false, "32-bit"},
        {"root pid beyond 32 bits", "/consumers/0/root_pid", false, 4294967296ll, false,
         "root_pid"},
        {"fractional pid", "/consumers/0/pids/0", false, 501.5, false, "pids[0]"},
        {"auto_safe as number", "/advice/actions/0/auto_safe", false, 1, false,
         "auto_safe is not a boolean"},
        {"kind as number", "/advice/actions/0/kind", false, 0, false, "kind"},
        {"consumer without name", "/consumers/2/name", true, nullptr, false,
         "consumers[2].name is missing"},
        {"consumer without pids", "/consumers/0/pids", true, nullptr, false, "pids is missing"},
        {"pids not a list", "/consumers/0/pids", false, 501, false, "is not an array"},
        {"consumers not a list", "/consumers", false, json::object(), false,
         "consumers is not an array"},
        {"consumer not an object", "/consumers/1", false, "claude", false,
         "consumers[1] is not an object"},
        {"profile as number", "/consumers/0/profile", false, 7, false, "profile"},
        {"threshold missing", "/thresholds/swap_warn_pct", true, nullptr, false,
         "thresholds.swap_warn_pct"},
        {"fractional free percentage", "/pressure_free_pct", false, 31.5, false,
         "pressure_free_pct"},
        {"ncpu beyond 64 bits", "/ncpu", false, 1e20, false, "ncpu is out of range"},
        {"reason not a string", "/advice/reasons/0", false, 3, false, "advice.reasons[0]"},
        {"breakdown not a list", "/advice/breakdown", false, "a", false, "breakdown"},
        {"advice null", "/advice", false, nullptr, false, "advice is null"},
        {"action without label", "/advice/actions/2/label", true, nullptr, false,
         "actions[2].label"},
        {"start time as text", "/process_starts/501", false, "4507", false,
         "process_starts.501 is not a whole number"},
        {"negative start time", "/process_starts/501", false, -1, false, "is negative"},
        {"fractional start time", "/process_starts/501", false, 1.5, false, "whole number"},
        {"start times not an object", "/process_starts", false, json::array(), false,
         "process_starts is not an object"},
        {"start time under a name", "/process_starts/init", false, 1, false,
         "process_starts.init is not named by a process id"},
        {"start time under pid 0", "/process_starts/0", false, 1, false, "process id"},
        {"start time under a pid beyond 32 bits", "/process_starts/4294967297", false, 1, false,
         "process id"},
        {"start time under a padded pid", "/process_starts/ 12", false, 1, false, "process id"},
    };
    for (const auto& row : rows) {
        // Each row gets a fresh copy, otherwise the changes of earlier rows would pile up.
        json doc = fullDocument();
        const json::json_pointer ptr(row.pointer);
        if (row.remove) {
            // Erasing by name works on objects only, so a row that removes something must point at
            // an object member and not at an array item.
            doc[ptr.parent_pointer()].erase(ptr.back());
        } else {
            // Assigning through a pointer also creates a missing member, which is how rows add
            // keys such as /future_key or /process_starts/init.
            doc[ptr] = row.value;
        }
        auto decoded = decodeSnapshot(doc.dump());
        EXPECT_EQ(bool(decoded), row.decodes) << row.name << ": " << decoded.error;
        if (!row.decodes) {
            // The message is expected to name the place, as in consumers[0].pids[1], so that a bad
            // document can be traced to one value.
            EXPECT_NE(decoded.error.find(row.errorMentions), std::string::npos)
                << row.name << ": " << decoded.error;
        }
    }
}

TEST(SnapshotDecoder, AbsentOptionalsReadAsAbsent) {
    json doc = fullDocument();
    for (const char* key : {"consumers", "thresholds", "load_1m", "ncpu", "compressed_mb"})
        doc.erase(key);
    // A null is used here while the keys above are erased, and both must end up as no value.
    doc["pressure_free_pct"] = nullptr;
    doc["advice"]["actions"][1].erase("kind");
    doc["advice"]["actions"][1].erase("auto_safe");
    auto decoded = decodeSnapshot(doc.dump());
    ASSERT_TRUE(decoded) << decoded.error;
    EXPECT_FALSE(decoded.value->consumers);
    EXPECT_FALSE(decoded.value->thresholds);
    EXPECT_FALSE(decoded.value->load_1m);
    EXPECT_FALSE(decoded.value->ncpu);
    EXPECT_FALSE(decoded.value->compressed_mb);
    EXPECT_FALSE(decoded.value->pressure_free_pct);
    EXPECT_FALSE(decoded.value->advice.actions[1].kind);
    EXPECT_FALSE(decoded.value->advice.actions[1].auto_safe);
    // The first action was left alone, which shows that dropping keys from its neighbour does not
    // affect it.
    EXPECT_EQ(decoded.value->advice.actions[0].reclaim_mb, 812);
}

// The engine's system-only document says so; every other document is full.
TEST(SnapshotDecoder, InventoryMarksASystemOnlyDocument) {
    json doc = fullDocument();
    auto full = decodeSnapshot(doc.dump());
    ASSERT_TRUE(full) << full.error;
    EXPECT_TRUE(full.value->inventory);
    doc.erase("consumers");
    // The list of actions stays as an empty array, while consumers and the breakdown disappear
    // entirely.
    doc["advice"]["actions"] = json::array();
    doc["advice"].erase("breakdown");
    doc["inventory"] = false;
    auto light = decodeSnapshot(doc.dump());
    ASSERT_TRUE(light) << light.error;
    EXPECT_FALSE(light.value->inventory);
    EXPECT_FALSE(light.value->consumers);
    EXPECT_EQ(light.value->ram_total_mb, full.value->ram_total_mb);
    // Only the flag decides. The document still has no consumers, yet with true it counts as a
    // full one.
    doc["inventory"] = true;
    EXPECT_TRUE(decodeSnapshot(doc.dump()).value->inventory);
}

TEST(SnapshotDecoder, ShownTextsHaveTheirControlAndBidiCharactersNeutralised) {
    // An engine of another version may hand such names over raw.
    const std::string fffd = "\xEF\xBF\xBD";
    // This is U+202E, which makes the text after it display from right to left. The name built
    // with it below would appear on screen as "evilexe.jpg".
    const std::string rlo = "\xE2\x80\xAE";
    json doc = fullDocument();
    doc["consumers"][0]["name"] = "evil" + rlo + "gpj.exe";
    // Only the escape character itself is replaced. The rest of the colour sequence stays as
    // ordinary text.
    doc["consumers"][0]["profile"] = "runs/\x1B[31mred";
    // A detail may span several lines, so its newline survives, while the closing U+2069, a
    // direction control, is replaced.
    doc["consumers"][0]["detail"] = "one\ntwo\xE2\x81\xA9";
    doc["advice"]["actions"][0]["label"] = "Quit \x1B]0;x\x07";
    // A carriage return is replaced even in a detail, where a newline is kept.
    doc["advice"]["actions"][0]["detail"] = "a\nb\r";
    // These two bytes encode the single control character U+0085, so one replacement character is
    // expected and not two.
    doc["advice"]["headline"] = "Head\xC2\x85line";
    // A braced list with one text becomes an array of one item in this library, which is the type
    // the decoder requires for reasons.
    doc["advice"]["reasons"] = {"r\xE2\x80\x8F"};
    doc["advice"]["breakdown"] = {"b\t"};
    // Writing the document turns the control characters into JSON escapes, so the text parses, and
    // they come back as raw characters only inside the decoder.
    auto decoded = decodeSnapshot(doc.dump());
    ASSERT_TRUE(decoded) << decoded.error;
    const EngineSnapshot& s = *decoded.value;
    const std::pair<std::string, std::string> rows[] = {
        {(*s.consumers)[0].name, "evil" + fffd + "gpj.exe"},
        {*(*s.consumers)[0].profile, "runs/" + fffd + "[31mred"},
        {*(*s.consumers)[0].detail, "one\ntwo" + fffd},
        {s.advice.actions[0].label, "Quit " + fffd + "]0;x" + fffd},
        {*s.advice.actions[0].detail, "a\nb" + fffd},
        {s.advice.headline, "Head" + fffd + "line"},
        {s.advice.reasons.at(0), "r" + fffd},
        {s.advice.breakdown->at(0), "b" + fffd},
    };
    for (const auto& [decodedText, shown] : rows) EXPECT_EQ(decodedText, shown);
}

TEST(SnapshotDecoder, RejectsTextThatIsNoSnapshot) {
    const std::string full = fullDocument().dump(2);
    // The rows fail at different stages. Some are not JSON at all, such as the text report, the
    // truncated half, NaN or the comment. Others are valid JSON of the wrong shape: {} parses but
    // lacks every required key. The number 1e400 is well formed but lies beyond the largest
    // double, about 1.8e308.
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"empty", ""},
        {"whitespace", " \n"},
        {"an array", "[]"},
        {"a number", "12"},
        {"an empty object", "{}"},
        {"the text report", "Pellmark: WARN  Memory is tight\n  RAM 15.2 GB of 16.0 GB\n"},
        {"truncated", full.substr(0, full.size() / 2)},
        {"trailing bytes", full + "\n{}"},
        {"NaN", "{\"swap_pct\": NaN}"},
        {"infinite number", R"({"swap_pct": 1e400})"},
        {"invalid UTF-8 in a string", "{\"advice\": {\"level\": \"\xff\"}}"},
        {"lone surrogate", R"({"advice": {"level": "\ud800"}})"},
        {"comment", "// hi\n" + full},
    };
    for (const auto& [name, text] : rows) {
        auto decoded = decodeSnapshot(text);
        EXPECT_FALSE(decoded) << name;
        // A refusal without a reason would leave the caller with nothing to show.
        EXPECT_FALSE(decoded.error.empty()) << name;
    }
}

// The engine's output is capped in bytes; a valid document within that cap may still hold
// millions of empty items or nest thousands deep. Either is refused while it is read, before a
// model of it is built, and says why; a full document of a busy machine is well inside.
TEST(SnapshotDecoder, ADocumentPastItsBudgetIsRefusedWhileItIsRead) {
    // Adds the key by editing the text: the closing brace is cut off, the member appended and the
    // brace put back. This depends on dump writing no trailing white space and on the document
    // having at least one member before the comma.
    auto withKey = [](const std::string& key, const std::string& value) {
        std::string text = fullDocument().dump();
        text.pop_back();
        return text + ",\"" + key + "\":" + value + "}";
    };
    std::string empties = "[";
    // The first item is written without a comma. The result is about 1.5 MB of text but holds
    // 500,000 values, which shows why a limit in bytes does not bound the number of values.
    for (int i = 0; i < 500'000; ++i) empties += i ? ",{}" : "{}";
    empties += "]";
    // Forty brackets inside the outer object exceed the limit of 32 levels while adding only 80
    // bytes. Each row expects its own reason, so one limit cannot cover for the other.
    const std::vector<std::tuple<const char*, std::string, std::string>> rows = {
        {"half a million empty items", withKey("extra", empties), "holds more than 400000 values"},
        {"nested forty deep", withKey("extra", std::string(40, '[') + std::string(40, ']')),
         "nested deeper than 32"},
    };
    for (const auto& [name, text, why] : rows) {
        auto decoded = decodeSnapshot(text);
        EXPECT_FALSE(decoded) << name;
        EXPECT_NE(decoded.error.find(why), std::string::npos) << name << ": " << decoded.error;
    }
    nlohmann::json busy = fullDocument();
    // Each group adds about seven values: the object, its four members and two pids. Two thousand
    // of them come to some 14,000, far below 400,000. The pids run from 10 to 2009 and from 20,000
    // to 21,999, so no two groups share one, and the new groups get no start times, which is
    // allowed.
    for (int i = 0; i < 2000; ++i) {
        // The library builds an object from a braced list when each item is a pair that starts
        // with a text, as here.
        busy["consumers"].push_back({{"name", "app " + std::to_string(i)},
                                     {"kind", "app"},
                                     {"mb", 10},
                                     {"pids", nlohmann::json::array({i + 10, i + 20'000})}});
    }
    EXPECT_TRUE(decodeSnapshot(busy.dump())) << "two thousand groups fit";
}

TEST(SnapshotDecoder, DuplicateConsumersAndKeysStayDefined) {
    json doc = fullDocument();
    doc["consumers"].push_back(doc["consumers"][0]);
    auto decoded = decodeSnapshot(doc.dump());
    ASSERT_TRUE(decoded);
    // The fixture has four consumers, so the copy is at index 4. Repeated entries are kept and not
    // merged, which means that an id need not be unique within one snapshot.
    EXPECT_EQ((*decoded.value->consumers)[0].id(), (*decoded.value->consumers)[4].id());
    // A repeated key: the last one counts.
    auto repeated = decodeSnapshot(R"({"swap_pct":1,"swap_pct":2,"swap_used_mb":0,"swap_total_mb":0,
        "ram_used_mb":0,"ram_total_mb":0,"advice":{"level":"Ok","headline":"","reasons":[],"actions":[]}})");
    ASSERT_TRUE(repeated) << repeated.error;
    // The document gives 1 and then 2 for this key, so 2 shows that the later value replaced the
    // earlier one.
    EXPECT_EQ(repeated.value->swap_pct, 2);
}

}  // namespace
}  // namespace tarnwick
