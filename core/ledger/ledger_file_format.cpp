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
    return j;
}

Uuid readUuid(const Json& object, std::string_view path) {
    const std::string text = asString(required(object, "id", path), childPath(path, "id"));
    auto id = Uuid::parse(text);
    if (!id) throw DecodeError(childPath(path, "id") + " is not a UUID");
    return *id;
}

double readNumber(const Json& object, std::string_view key, std::string_view path) {
    return asDouble(required(object, key, path), childPath(path, key));
}

std::optional<double> readOptionalNumber(const Json& object, std::string_view key, std::string_view path) {
    const Json* v = optional(object, key);
    if (!v) return std::nullopt;
    return asDouble(*v, childPath(path, key));
}

LedgerAction decodeAction(const Json& j, const std::string& path) {
    asObject(j, path);
    LedgerAction a;
    a.id = readUuid(j, path);
    a.at = readNumber(j, "at", path);
    a.label = asString(required(j, "label", path), childPath(path, "label"));
    a.source = asString(required(j, "source", path), childPath(path, "source"));
    const std::string pidsPath = childPath(path, "pids");
    const Json& pids = asArray(required(j, "pids", path), pidsPath);
    a.pids.reserve(pids.size());
    for (std::size_t k = 0; k < pids.size(); ++k) a.pids.push_back(asInt32(pids[k], elementPath(pidsPath, k)));
    a.estimatedReclaimMB = asInt64(required(j, "estimatedReclaimMB", path), childPath(path, "estimatedReclaimMB"));
    a.measuredFreedMB = readOptionalNumber(j, "measuredFreedMB", path);
    a.heldAtActionMB = readNumber(j, "heldAtActionMB", path);
    if (const Json* cause = optional(j, "cause")) {
        a.cause = ActionCause::fromJson(*cause);
        if (!a.cause) throw DecodeError(childPath(path, "cause") + " is not a valid action cause");
    }
    return a;
}

std::vector<LedgerAction> decodeActions(const Json& j, const std::string& path) {
    asArray(j, path);
    std::vector<LedgerAction> out;
    out.reserve(j.size());
    for (std::size_t k = 0; k < j.size(); ++k) out.push_back(decodeAction(j[k], elementPath(path, k)));
    return out;
}

StallIncident decodeIncident(const Json& j, const std::string& path) {
    asObject(j, path);
    StallIncident i;
    i.id = readUuid(j, path);
    i.start = readNumber(j, "start", path);
    i.end = readOptionalNumber(j, "end", path);
    const std::string level = asString(required(j, "peakLevel", path), childPath(path, "peakLevel"));
    auto parsed = parseStoredStallLevel(level);
    if (!parsed) throw DecodeError(childPath(path, "peakLevel") + " is not one of Ok, Warn, Critical");
    i.peakLevel = *parsed;
    i.peakSwapPct = readNumber(j, "peakSwapPct", path);
    i.minimumPressureFreePct = readOptionalNumber(j, "minimumPressureFreePct", path);
    i.actions = decodeActions(required(j, "actions", path), childPath(path, "actions"));
    return i;
}

StallLedger decodeDocument(const Json& doc) {
    asObject(doc, "");
    StallLedger ledger;
    if (const Json* incidents = optional(doc, "incidents")) {
        asArray(*incidents, "incidents");
        ledger.incidents.reserve(incidents->size());
        for (std::size_t k = 0; k < incidents->size(); ++k) {
            ledger.incidents.push_back(decodeIncident((*incidents)[k], elementPath("incidents", k)));
        }
    }
    if (const Json* active = optional(doc, "active")) ledger.active = decodeIncident(*active, "active");
    if (const Json* actions = optional(doc, "actions")) {
        ledger.actions = decodeActions(*actions, "actions");
    } else {
        if (ledger.active) ledger.actions = ledger.active->actions;
        for (const auto& incident : ledger.incidents) {
            ledger.actions.insert(ledger.actions.end(), incident.actions.begin(), incident.actions.end());
        }
    }
    ledger.okSince = readOptionalNumber(doc, "okSince", "");
    return ledger;
}

}  // namespace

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
    try {
        return Decoded<StallLedger>::success(decodeDocument(parse(text)));
    } catch (const DecodeError& e) {
        return Decoded<StallLedger>::failure(e.what());
    }
}

}  // namespace tarnwick
