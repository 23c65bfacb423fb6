#include "snapshot/snapshot_decoder.h"

#include <functional>

#include "snapshot/strict_json.h"

namespace tarnwick {

namespace {

using namespace strict_json;

template <class T>
std::vector<T> readList(const Json& value, std::string_view path,
                        const std::function<T(const Json&, const std::string&)>& readOne) {
    asArray(value, path);
    std::vector<T> out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) out.push_back(readOne(value[i], elementPath(path, i)));
    return out;
}

std::vector<std::string> readStrings(const Json& value, std::string_view path) {
    return readList<std::string>(value, path, [](const Json& v, const std::string& p) { return asString(v, p); });
}

std::vector<std::int32_t> readPids(const Json& value, std::string_view path) {
    return readList<std::int32_t>(value, path, [](const Json& v, const std::string& p) { return asInt32(v, p); });
}

std::optional<std::string> optionalString(const Json& object, std::string_view key, std::string_view path) {
    const Json* v = optional(object, key);
    if (!v) return std::nullopt;
    return asString(*v, childPath(path, key));
}

double requiredDouble(const Json& object, std::string_view key, std::string_view path) {
    return asDouble(required(object, key, path), childPath(path, key));
}

std::optional<double> optionalDouble(const Json& object, std::string_view key, std::string_view path) {
    const Json* v = optional(object, key);
    if (!v) return std::nullopt;
    return asDouble(*v, childPath(path, key));
}

std::optional<std::int64_t> optionalInt64(const Json& object, std::string_view key, std::string_view path) {
    const Json* v = optional(object, key);
    if (!v) return std::nullopt;
    return asInt64(*v, childPath(path, key));
}

std::string requiredString(const Json& object, std::string_view key, std::string_view path) {
    return asString(required(object, key, path), childPath(path, key));
}

EngineConsumer readConsumer(const Json& value, const std::string& path) {
    asObject(value, path);
    EngineConsumer c;
    c.name = requiredString(value, "name", path);
    c.profile = optionalString(value, "profile", path);
    c.kind = requiredString(value, "kind", path);
    c.mb = requiredDouble(value, "mb", path);
    c.pids = readPids(required(value, "pids", path), childPath(path, "pids"));
    if (const Json* root = optional(value, "root_pid")) c.root_pid = asInt32(*root, childPath(path, "root_pid"));
    c.detail = optionalString(value, "detail", path);
    return c;
}

EngineAction readAction(const Json& value, const std::string& path) {
    asObject(value, path);
    EngineAction a;
    a.label = requiredString(value, "label", path);
    a.detail = optionalString(value, "detail", path);
    a.pids = readPids(required(value, "pids", path), childPath(path, "pids"));
    a.reclaim_mb = asInt64(required(value, "reclaim_mb", path), childPath(path, "reclaim_mb"));
    a.kind = optionalString(value, "kind", path);
    if (const Json* safe = optional(value, "auto_safe")) a.auto_safe = asBool(*safe, childPath(path, "auto_safe"));
    return a;
}

EngineAdvice readAdvice(const Json& value, const std::string& path) {
    asObject(value, path);
    EngineAdvice a;
    a.level = requiredString(value, "level", path);
    a.headline = requiredString(value, "headline", path);
    a.reasons = readStrings(required(value, "reasons", path), childPath(path, "reasons"));
    a.actions = readList<EngineAction>(required(value, "actions", path), childPath(path, "actions"), readAction);
    if (const Json* b = optional(value, "breakdown")) a.breakdown = readStrings(*b, childPath(path, "breakdown"));
    return a;
}

EngineThresholds readThresholds(const Json& value, const std::string& path) {
    asObject(value, path);
    EngineThresholds t;
    t.swap_warn_pct = requiredDouble(value, "swap_warn_pct", path);
    t.swap_crit_pct = requiredDouble(value, "swap_crit_pct", path);
    t.load_warn_per_core = requiredDouble(value, "load_warn_per_core", path);
    t.load_crit_per_core = requiredDouble(value, "load_crit_per_core", path);
    t.pressure_warn_free_pct = requiredDouble(value, "pressure_warn_free_pct", path);
    t.pressure_crit_free_pct = requiredDouble(value, "pressure_crit_free_pct", path);
    t.compressor_warn_mb = requiredDouble(value, "compressor_warn_mb", path);
    return t;
}

EngineSnapshot readSnapshot(const Json& doc) {
    asObject(doc, "");
    EngineSnapshot s;
    s.swap_pct = requiredDouble(doc, "swap_pct", "");
    s.swap_used_mb = requiredDouble(doc, "swap_used_mb", "");
    s.swap_total_mb = requiredDouble(doc, "swap_total_mb", "");
    s.ram_used_mb = requiredDouble(doc, "ram_used_mb", "");
    s.ram_total_mb = requiredDouble(doc, "ram_total_mb", "");
    s.pressure_free_pct = optionalInt64(doc, "pressure_free_pct", "");
    s.load_1m = optionalDouble(doc, "load_1m", "");
    s.ncpu = optionalInt64(doc, "ncpu", "");
    s.compressed_mb = optionalDouble(doc, "compressed_mb", "");
    if (const Json* c = optional(doc, "consumers")) {
        s.consumers = readList<EngineConsumer>(*c, "consumers", readConsumer);
    }
    if (const Json* t = optional(doc, "thresholds")) s.thresholds = readThresholds(*t, "thresholds");
    s.advice = readAdvice(required(doc, "advice", ""), "advice");
    return s;
}

}  // namespace

Decoded<EngineSnapshot> decodeSnapshot(std::string_view text) {
    try {
        return Decoded<EngineSnapshot>::success(readSnapshot(parse(text)));
    } catch (const DecodeError& e) {
        return Decoded<EngineSnapshot>::failure(e.what());
    }
}

}  // namespace tarnwick
