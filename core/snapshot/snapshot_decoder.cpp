/*
 * Turns the engine's JSON text into an EngineSnapshot, or into a failure text when something does
 * not fit. decodeSnapshot hands readSnapshot to decodeWith, which parses under the budget and then
 * runs it; nested readers descend through requiredField, optionalField and listOf, which pass down
 * the path used in error messages. A reader that finds a fault throws DecodeError, so the
 * half-filled record is dropped and no partial snapshot comes out. Text bound for display goes
 * through asShownText or asShownLines, while words the program compares are read raw with
 * asString.
 */
#include "snapshot/snapshot_decoder.h"

#include "snapshot/strict_json.h"

#include <charconv>

#include "pellmark/utf8.h"

namespace tarnwick {

namespace {

using namespace strict_json;

// A text that is shown: names, labels and lines come from outside (a process's name, a profile
// folder), so their control and bidirectional characters are neutralised here, once, for every
// window, menu, notification and accessible name.
std::string asShownText(const Json& value, std::string_view path) {
    return printableText(asString(value, path));
}

// A detail may hold several lines.
std::string asShownLines(const Json& value, std::string_view path) {
    return printableLines(asString(value, path));
}

std::vector<std::string> readStrings(const Json& value, std::string_view path) {
    // listOf adds the index to the path, so a number as the third reason is reported as
    // "advice.reasons[2] is not a string".
    return listOf(value, path, asShownText);
}

EngineConsumer readConsumer(const Json& value, std::string_view path) {
    asObject(value, path);
    EngineConsumer c;
    c.name = requiredField(value, "name", path, asShownText);
    c.profile = optionalField(value, "profile", path, asShownText);
    // Read raw, since the word is only mapped to a ConsumerKind and is not itself kept.
    c.kind = consumerKindFrom(requiredField(value, "kind", path, asString));
    c.mb = requiredField(value, "mb", path, asDouble);
    c.pids = requiredField(value, "pids", path, asPidList);
    c.root_pid = optionalField(value, "root_pid", path, asInt32);
    c.detail = optionalField(value, "detail", path, asShownLines);
    c.memory_pressure_pct = optionalField(value, "memory_pressure_pct", path, asDouble);
    c.oom_kills = optionalField(value, "oom_kills", path, asInt64);
    return c;
}

EngineAction readAction(const Json& value, std::string_view path) {
    asObject(value, path);
    EngineAction a;
    a.label = requiredField(value, "label", path, asShownText);
    a.detail = optionalField(value, "detail", path, asShownLines);
    a.pids = requiredField(value, "pids", path, asPidList);
    a.reclaim_mb = requiredField(value, "reclaim_mb", path, asInt64);
    // Kept as written because endsProcesses compares it with kActionKindGuide; an action without a
    // kind but with pids counts as one that ends processes.
    a.kind = optionalField(value, "kind", path, asString);
    a.auto_safe = optionalField(value, "auto_safe", path, asBool);
    return a;
}

std::vector<EngineAction> readActions(const Json& value, std::string_view path) {
    return listOf(value, path, readAction);
}

EngineAdvice readAdvice(const Json& value, std::string_view path) {
    asObject(value, path);
    EngineAdvice a;
    a.level = requiredField(value, "level", path, asString);
    a.headline = requiredField(value, "headline", path, asShownText);
    a.reasons = requiredField(value, "reasons", path, readStrings);
    a.actions = requiredField(value, "actions", path, readActions);
    a.breakdown = optionalField(value, "breakdown", path, readStrings);
    return a;
}

EngineThresholds readThresholds(const Json& value, std::string_view path) {
    asObject(value, path);
    // The struct's defaults never show through here: once the object is present, its seven numbers
    // are all required, so one missing rejects the whole document.
    EngineThresholds t;
    t.swap_warn_pct = requiredField(value, "swap_warn_pct", path, asDouble);
    t.swap_crit_pct = requiredField(value, "swap_crit_pct", path, asDouble);
    t.load_warn_per_core = requiredField(value, "load_warn_per_core", path, asDouble);
    t.load_crit_per_core = requiredField(value, "load_crit_per_core", path, asDouble);
    t.pressure_warn_free_pct = requiredField(value, "pressure_warn_free_pct", path, asDouble);
    t.pressure_crit_free_pct = requiredField(value, "pressure_crit_free_pct", path, asDouble);
    t.compressor_warn_mb = requiredField(value, "compressor_warn_mb", path, asDouble);
    return t;
}

// {"<pid>": <start time>, ...}: keys are decimal pids, values whole numbers from 0 up.
StartTimes readProcessStarts(const Json& value, std::string_view path) {
    asObject(value, path);
    StartTimes out;
    for (const auto& [key, start] : value.items()) {
        const std::string here = childPath(path, key);
        Pid pid = 0;
        const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), pid);
        // from_chars stops at the first non-digit and reports overflow, so both checks are needed:
        // "812" passes, "812x" leaves end short of the key's end, an empty key and "+812" are
        // errors, and "0" and "-4" fail the lower bound.
        if (error != std::errc() || end != key.data() + key.size() || pid < 1)
            throw DecodeError(here + " is not named by a process id");
        const std::int64_t ticks = asInt64(start, here);
        // Tested while still signed, so a negative time is named as an error instead of being
        // cast.
        if (ticks < 0) throw DecodeError(here + " is negative");
        out.emplace(pid, static_cast<StartTime>(ticks));
    }
    return out;
}

std::vector<EngineConsumer> readConsumers(const Json& value, std::string_view path) {
    return listOf(value, path, readConsumer);
}

EngineSnapshot readSnapshot(const Json& doc) {
    // The empty path stands for the top level: childPath then gives "swap_pct" without a leading
    // dot, and a wrong type here is reported as "the document is not an object".
    asObject(doc, "");
    EngineSnapshot s;
    s.swap_pct = requiredField(doc, "swap_pct", "", asDouble);
    s.swap_used_mb = requiredField(doc, "swap_used_mb", "", asDouble);
    s.swap_total_mb = requiredField(doc, "swap_total_mb", "", asDouble);
    s.ram_used_mb = requiredField(doc, "ram_used_mb", "", asDouble);
    s.ram_total_mb = requiredField(doc, "ram_total_mb", "", asDouble);
    s.pressure_free_pct = optionalField(doc, "pressure_free_pct", "", asInt64);
    s.load_1m = optionalField(doc, "load_1m", "", asDouble);
    s.ncpu = optionalField(doc, "ncpu", "", asInt64);
    s.compressed_mb = optionalField(doc, "compressed_mb", "", asDouble);
    s.oom_kills = optionalField(doc, "oom_kills", "", asInt64);
    // A null counts as absent, so consumers is nullopt for both, which differs from an empty list
    // sent as [].
    s.consumers = optionalField(doc, "consumers", "", readConsumers);
    s.thresholds = optionalField(doc, "thresholds", "", readThresholds);
    s.advice = requiredField(doc, "advice", "", readAdvice);
    s.process_starts = optionalField(doc, "process_starts", "", readProcessStarts);
    s.inventory = optionalField(doc, "inventory", "", asBool).value_or(true);
    return s;
}

}  // namespace

// A snapshot of a busy machine holds tens of thousands of values and nests five deep; the
// engine's output is capped in bytes (16 MiB), which alone would let a document of millions of
// empty items through.
constexpr strict_json::Budget kSnapshotBudget{32, 400'000};

Decoded<EngineSnapshot> decodeSnapshot(std::string_view text) {
    return decodeWith<EngineSnapshot>(text, readSnapshot, kSnapshotBudget);
}

}  // namespace tarnwick
