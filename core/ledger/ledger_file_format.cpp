/*
 * Converts a StallLedger to JSON text and back. Encoding walks the ledger from the document down
 * to incidents, actions and kills, passing doubles through finite. Decoding mirrors it: small
 * readers of the form (value, path) are handed to requiredField, optionalField and listOf, and a
 * value that one of them refuses throws DecodeError, which ends the whole decode. Both decode
 * functions go through readLedger, so the two layouts are told apart in one place;
 * decodeRecentLedger adds a filter while parsing.
 */
#include "ledger/ledger_file_format.h"

#include <cfloat>
#include <cmath>

#include "snapshot/strict_json.h"

namespace tarnwick {

namespace {

using namespace strict_json;

// JSON has no infinities or NaN (the writer would put null there, which no reader accepts), so
// absurd sums are written as the nearest finite value.
double finite(double v) {
    // NaN is neither above nor below any number, so it has no nearest finite value and becomes 0.
    if (std::isnan(v)) return 0;
    if (std::isinf(v)) return v > 0 ? DBL_MAX : -DBL_MAX;
    return v;
}

Json encodeAction(const LedgerAction& a) {
    Json j = Json::object();
    j["id"] = a.id.toString();
    j["at"] = finite(a.at);
    j["label"] = a.label;
    j["source"] = a.source;
    j["pids"] = a.pids;
    j["estimatedReclaimMB"] = a.estimatedReclaimMB;
    if (a.measuredFreedMB) j["measuredFreedMB"] = finite(*a.measuredFreedMB);
    j["heldAtActionMB"] = finite(a.heldAtActionMB);
    if (a.cause) j["cause"] = a.cause->toJson();
    return j;
}

Json encodeOomKill(const LedgerOomKill& k) {
    Json j = Json::object();
    j["at"] = finite(k.at);
    j["name"] = k.name;
    j["sizeMB"] = finite(k.sizeMB);
    j["source"] = k.source;
    j["certain"] = k.certain;
    j["pids"] = k.pids;
    return j;
}

Json encodeIncident(const StallIncident& i) {
    Json j = Json::object();
    j["id"] = i.id.toString();
    j["start"] = finite(i.start);
    if (i.end) j["end"] = finite(*i.end);
    j["peakLevel"] = storedName(i.peakLevel);
    j["peakSwapPct"] = finite(i.peakSwapPct);
    if (i.minimumPressureFreePct) j["minimumPressureFreePct"] = finite(*i.minimumPressureFreePct);
    Json actions = Json::array();
    for (const auto& a : i.actions) actions.push_back(encodeAction(a));
    j["actions"] = std::move(actions);
    // A key of its own, only when there is something in it: older versions read past it.
    if (!i.oomKills.empty()) {
        Json kills = Json::array();
        for (const auto& k : i.oomKills) kills.push_back(encodeOomKill(k));
        j["oomKills"] = std::move(kills);
    }
    return j;
}

// Two checks in turn: asString refuses a value that is not a string, then the parse refuses a
// string that is no UUID. The throw has to come before the optional is dereferenced.
Uuid asUuid(const Json& value, std::string_view path) {
    auto id = Uuid::parse(asString(value, path));
    if (!id) throw DecodeError(std::string(path) + " is not a UUID");
    return *id;
}

StallLevel asStoredLevel(const Json& value, std::string_view path) {
    auto level = parseStoredStallLevel(asString(value, path));
    if (!level) throw DecodeError(std::string(path) + " is not one of Ok, Warn, Critical");
    return *level;
}

ActionCause asCause(const Json& value, std::string_view path) {
    auto cause = ActionCause::fromJson(value);
    if (!cause) throw DecodeError(std::string(path) + " is not a valid action cause");
    return *cause;
}

LedgerAction asAction(const Json& j, std::string_view path) {
    asObject(j, path);
    LedgerAction a;
    a.id = requiredField(j, "id", path, asUuid);
    a.at = requiredField(j, "at", path, asDouble);
    a.label = requiredField(j, "label", path, asString);
    a.source = requiredField(j, "source", path, asString);
    a.pids = requiredField(j, "pids", path, asPidList);
    a.estimatedReclaimMB = requiredField(j, "estimatedReclaimMB", path, asInt64);
    a.measuredFreedMB = optionalField(j, "measuredFreedMB", path, asDouble);
    a.heldAtActionMB = requiredField(j, "heldAtActionMB", path, asDouble);
    a.cause = optionalField(j, "cause", path, asCause);
    return a;
}

LedgerOomKill asOomKill(const Json& j, std::string_view path) {
    asObject(j, path);
    LedgerOomKill k;
    k.at = requiredField(j, "at", path, asDouble);
    k.name = requiredField(j, "name", path, asString);
    k.sizeMB = requiredField(j, "sizeMB", path, asDouble);
    k.source = requiredField(j, "source", path, asString);
    k.certain = requiredField(j, "certain", path, asBool);
    k.pids = requiredField(j, "pids", path, asPidList);
    return k;
}

// Gives listOf the (value, path) form that optionalField takes, with the reader of one element
// filled in.
std::vector<LedgerOomKill> asOomKills(const Json& j, std::string_view path) {
    return listOf(j, path, asOomKill);
}

std::vector<LedgerAction> asActions(const Json& j, std::string_view path) {
    return listOf(j, path, asAction);
}

StallIncident asIncident(const Json& j, std::string_view path) {
    asObject(j, path);
    StallIncident i;
    i.id = requiredField(j, "id", path, asUuid);
    i.start = requiredField(j, "start", path, asDouble);
    i.end = optionalField(j, "end", path, asDouble);
    i.peakLevel = requiredField(j, "peakLevel", path, asStoredLevel);
    i.peakSwapPct = requiredField(j, "peakSwapPct", path, asDouble);
    i.minimumPressureFreePct = optionalField(j, "minimumPressureFreePct", path, asDouble);
    i.actions = requiredField(j, "actions", path, asActions);
    // encodeIncident leaves the key out for an empty list, so a missing key comes back as that
    // same empty list.
    i.oomKills =
        optionalField(j, "oomKills", path, asOomKills).value_or(std::vector<LedgerOomKill>{});
    return i;
}

std::vector<StallIncident> asIncidents(const Json& j, std::string_view path) {
    return listOf(j, path, asIncident);
}

StallLedger readLedger(const Json& doc) {
    asObject(doc, "");
    StallLedger ledger;
    ledger.incidents =
        optionalField(doc, "incidents", "", asIncidents).value_or(std::vector<StallIncident>{});
    ledger.active = optionalField(doc, "active", "", asIncident);
    // The key decides, not the length: an empty "actions" array is the newer layout and leads to
    // no rebuild.
    if (auto actions = optionalField(doc, "actions", "", asActions)) {
        ledger.actions = std::move(*actions);
    } else {
        // The older layout kept actions only inside incidents.
        if (ledger.active) ledger.actions = ledger.active->actions;
        // Copied, not moved, since the incidents keep their own actions. With A in the open
        // incident and B, C in stored ones the list becomes A, B, C; it is not sorted by time.
        for (const auto& incident : ledger.incidents) {
            ledger.actions.insert(ledger.actions.end(), incident.actions.begin(),
                                  incident.actions.end());
        }
    }
    ledger.okSince = optionalField(doc, "okSince", "", asDouble);
    return ledger;
}

}  // namespace

// "incidents" and "actions" are written even when empty. Without the "actions" key, readLedger
// would take the file for the older layout and bring back actions from the incidents that the
// ledger's own list no longer has.
std::string encodeLedger(const StallLedger& ledger) {
    Json doc = Json::object();
    Json incidents = Json::array();
    for (const auto& i : ledger.incidents) incidents.push_back(encodeIncident(i));
    doc["incidents"] = std::move(incidents);
    if (ledger.active) doc["active"] = encodeIncident(*ledger.active);
    Json actions = Json::array();
    for (const auto& a : ledger.actions) actions.push_back(encodeAction(a));
    doc["actions"] = std::move(actions);
    if (ledger.okSince) doc["okSince"] = finite(*ledger.okSince);
    // Labels come from process names; replace rather than throw on bytes that are not UTF-8.
    return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Decoded<StallLedger> decodeLedger(std::string_view text) {
    return decodeWith<StallLedger>(text, readLedger);
}

Decoded<StallLedger> decodeRecentLedger(std::FILE* in, SecondsSince2001 keepFrom) {
    // Depth 2 holds the elements of the top-level arrays: the closed incidents and the actions.
    // The open incident (depth 1) and the actions inside incidents (depth 3 and 4) always stay.
    const auto keep = [keepFrom](int depth, Json::parse_event_t event, Json& parsed) {
        // Only at the end of an object are its fields all there to judge; returning true at other
        // events lets parsing go on. Returning false drops the element from the document being
        // built.
        if (event != Json::parse_event_t::object_end || depth != 2) return true;
        // An element with no numeric "start" or "at" is kept by the tests below, so that
        // readLedger still sees it and can refuse the file.
        const auto date = [&](const char* key) -> std::optional<double> {
            auto it = parsed.find(key);
            if (it == parsed.end() || !it->is_number()) return std::nullopt;
            return it->get<double>();
        };
        // An incident is judged by its end: with keepFrom 300, one from 100 to 500 stays and one
        // from 100 to 200 goes. Without an end its start counts; a date equal to keepFrom stays.
        if (const auto start = date("start")) return date("end").value_or(*start) >= keepFrom;
        if (const auto at = date("at")) return *at >= keepFrom;
        return true;
    };
    try {
        Json doc;
        // The inner catch turns the parser's own exceptions into DecodeError, so that syntax
        // errors and refused values leave through the one failure below. The stream is not closed
        // here; that stays with the caller.
        try {
            doc = Json::parse(in, keep);
        } catch (const Json::exception& e) {
            throw DecodeError(std::string("not valid JSON: ") + e.what());
        }
        return Decoded<StallLedger>::success(readLedger(doc));
    } catch (const DecodeError& e) {
        return Decoded<StallLedger>::failure(e.what());
    }
}

}  // namespace tarnwick
