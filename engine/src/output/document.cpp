/*
 * Renders a snapshot and its advice as indented JSON text ending in a newline. The two public
 * functions differ only in whether they pass a consumer list to document, which assembles the top
 * level from the small converters above it. Process and advice texts are filtered on the way in,
 * and an exception while building or writing comes back as an Error.
 */
#include "output/document.h"

#include <nlohmann/json.hpp>

#include "advise/level.h"
#include "common/text.h"
#include "pellmark/utf8.h"

namespace tarnwick {

namespace {

// nlohmann::json keeps object members in a std::map, whose std::string keys compare as
// unsigned bytes: the byte order the document needs at every level.
using Json = nlohmann::json;

// Fixed limits that the document reports beside the record's thresholds.
constexpr std::uint64_t kCompressorWarnMb = 4096;
constexpr std::uint64_t kPressureWarnFreePct = 35;
// Less free memory is worse, so the critical limit lies below the warning one, the reverse of the
// swap percentages.
constexpr std::uint64_t kPressureCritFreePct = 15;

template <class T>
Json or_null(const std::optional<T>& value) {
    // Keeps the key present with a null value, unlike the optional members that are left out when
    // absent. An 8-bit percentage is written as a number, not a character.
    return value ? Json(*value) : Json(nullptr);
}

Json pids_json(const std::vector<std::int32_t>& pids) {
    // Starting from an explicit array makes an empty list come out as []; a default Json would
    // come out as null.
    Json out = Json::array();
    for (const auto pid : pids) out.push_back(pid);
    return out;
}

Json strings_json(const std::vector<std::string>& lines) {
    Json out = Json::array();
    for (const auto& line : lines) out.push_back(printable(line));
    return out;
}

Json consumer_json(const Consumer& c) {
    Json out = Json::object();
    // Optional members are added only when set, so a reader must test for the key. The order of
    // the assignments has no effect on the output, because the keys are sorted.
    if (c.detail) out["detail"] = printableLines(*c.detail);
    out["kind"] = c.kind;
    out["mb"] = c.mb;
    if (c.memory_pressure_pct) out["memory_pressure_pct"] = *c.memory_pressure_pct;
    out["name"] = printable(c.name);
    if (c.oom_kills) out["oom_kills"] = *c.oom_kills;
    out["pids"] = pids_json(c.pids);
    if (c.profile) out["profile"] = printable(*c.profile);
    if (c.root_pid) out["root_pid"] = *c.root_pid;
    return out;
}

Json action_json(const AdviceAction& a) {
    Json out = Json::object();
    out["auto_safe"] = a.auto_safe;
    if (a.detail) out["detail"] = printableLines(*a.detail);
    // Guide is tested for by name; every other kind is written as "quit".
    out["kind"] = a.kind == ActionKind::Guide ? "guide" : "quit";
    out["label"] = printable(a.label);
    out["pids"] = pids_json(a.pids);
    out["reclaim_mb"] = a.reclaim_mb;
    return out;
}

Json advice_json(const Advice& advice) {
    Json out = Json::object();
    Json actions = Json::array();
    for (const auto& a : advice.actions) actions.push_back(action_json(a));
    out["actions"] = std::move(actions);
    // Left out when empty, while actions and reasons are always there, as [] if need be.
    if (!advice.breakdown.empty()) out["breakdown"] = strings_json(advice.breakdown);
    out["headline"] = printable(advice.headline);
    out["level"] = level_name(advice.level);
    out["reasons"] = strings_json(advice.reasons);
    return out;
}

Json thresholds_json(const Thresholds& t) {
    Json out = Json::object();
    out["compressor_warn_mb"] = kCompressorWarnMb;
    out["load_crit_per_core"] = t.load_crit_per_core;
    out["load_warn_per_core"] = t.load_warn_per_core;
    out["pressure_crit_free_pct"] = kPressureCritFreePct;
    out["pressure_warn_free_pct"] = kPressureWarnFreePct;
    out["swap_crit_pct"] = t.swap_crit_pct;
    out["swap_warn_pct"] = t.swap_warn_pct;
    return out;
}

}  // namespace

namespace {

// Both documents; `consumers` none for a system-only one.
Result<std::string> document(const Snapshot& s, const std::vector<Consumer>* consumers,
                             const Advice& advice, const Thresholds& t) {
    // The dump belongs inside the try as well: it is the step that throws on invalid UTF-8,
    // wherever in the document the text sits.
    try {
        Json doc = Json::object();
        doc["advice"] = advice_json(advice);
        doc["compressed_mb"] = or_null(s.compressed_mb);
        // A null pointer and an empty list differ: null writes "inventory": false and no
        // "consumers", an empty list writes "consumers": [].
        if (consumers) {
            Json list = Json::array();
            for (const auto& c : *consumers) list.push_back(consumer_json(c));
            doc["consumers"] = std::move(list);
        } else {
            doc["inventory"] = false;
        }
        doc["load_1m"] = s.load_1m;
        doc["ncpu"] = s.ncpu;
        // Absent where kills are not counted, whereas the pressure readings below stay as null.
        if (s.oom_kills) doc["oom_kills"] = *s.oom_kills;
        doc["pressure_free_pct"] = or_null(s.pressure_free_pct);
        doc["pressure_level"] = or_null(s.pressure_level);
        doc["ram_total_mb"] = s.ram_total_mb;
        doc["ram_used_mb"] = s.ram_used_mb;
        doc["swap_pct"] = s.swap_pct;
        doc["swap_total_mb"] = s.swap_total_mb;
        doc["swap_used_mb"] = s.swap_used_mb;
        doc["thresholds"] = thresholds_json(t);
        // Strict UTF-8: text that is not valid UTF-8 is a serialisation failure, never output.
        return doc.dump(2) + "\n";
    } catch (const std::exception& e) {
        return Error{"could not serialise the snapshot document", {e.what()}};
    }
}

}  // namespace

Result<std::string> snapshot_document(const Snapshot& s, const std::vector<Consumer>& consumers,
                                      const Advice& advice, const Thresholds& t) {
    return document(s, &consumers, advice, t);
}

Result<std::string> system_snapshot_document(const Snapshot& s, const Advice& advice,
                                             const Thresholds& t) {
    return document(s, nullptr, advice, t);
}

}  // namespace tarnwick
