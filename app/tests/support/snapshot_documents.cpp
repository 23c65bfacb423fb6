/*
 * Keeps one JSON tree that starts as a complete healthy snapshot and is edited in place by
 * chainable setters. A test then takes it as text through bytes, or as the application's own type
 * through decoded, which sends that same text through the real decoder. Scalar setters and the
 * reasons, breakdown and starts lists replace what was there, while action, consumer and session
 * append in call order. Nothing checks that the figures agree with each other.
 */
#include "support/snapshot_documents.h"

#include <gtest/gtest.h>

#include "core/snapshot/snapshot_decoder.h"

namespace tarnwick::test {

Document::Document() {
    // Empty lists are spelled json::array() because plain empty braces would become null. Optional
    // parts such as breakdown and process_starts are left out until a setter adds them.
    json_ = {
        {"advice",
         {{"actions", nlohmann::json::array()},
          {"headline", "Memory is fine"},
          {"level", "Ok"},
          {"reasons", nlohmann::json::array()}}},
        {"compressed_mb", 0},
        {"consumers", nlohmann::json::array()},
        {"load_1m", 0.5},
        {"ncpu", 2},
        {"pressure_free_pct", 60},
        {"pressure_level", 1},
        {"ram_total_mb", 16384},
        {"ram_used_mb", 8192},
        {"swap_pct", 0.0},
        {"swap_total_mb", 4096},
        {"swap_used_mb", 0},
        {"thresholds",
         {{"compressor_warn_mb", 4096},
          {"load_crit_per_core", 10.0},
          {"load_warn_per_core", 4.0},
          {"pressure_crit_free_pct", 15},
          {"pressure_warn_free_pct", 35},
          {"swap_crit_pct", 85.0},
          {"swap_warn_pct", 75.0}}},
    };
}

Document& Document::level(const std::string& level, const std::string& headline) {
    json_["advice"]["level"] = level;
    json_["advice"]["headline"] = headline;
    return *this;
}

Document& Document::pressureFree(std::optional<int> percent) {
    if (percent) {
        json_["pressure_free_pct"] = *percent;
    } else {
        // The key stays with a null value; a test that wants it missing erases it through json().
        json_["pressure_free_pct"] = nullptr;
    }
    return *this;
}

// The percentage is stored as given and the swap total stays 4096, so 10 MB used may stand beside
// 12.5 percent.
Document& Document::memory(double ramUsedMB, double ramTotalMB, double swapUsedMB, double swapPct) {
    json_["ram_used_mb"] = ramUsedMB;
    json_["ram_total_mb"] = ramTotalMB;
    json_["swap_used_mb"] = swapUsedMB;
    json_["swap_pct"] = swapPct;
    return *this;
}

Document& Document::reasons(std::vector<std::string> reasons) {
    json_["advice"]["reasons"] = std::move(reasons);
    return *this;
}

Document& Document::breakdown(std::vector<std::string> lines) {
    json_["advice"]["breakdown"] = std::move(lines);
    return *this;
}

Document& Document::action(const std::string& label, std::vector<Pid> pids, int reclaimMB,
                           const std::string& kind, bool autoSafe,
                           std::optional<std::string> detail) {
    nlohmann::json a = {{"auto_safe", autoSafe},
                        {"kind", kind},
                        {"label", label},
                        {"pids", pids},
                        {"reclaim_mb", reclaimMB}};
    // Without a detail the key is absent rather than null; the profile of a consumer is treated
    // the same way.
    if (detail) a["detail"] = *detail;
    json_["advice"]["actions"].push_back(std::move(a));
    return *this;
}

Document& Document::consumer(const std::string& name, const std::string& kind, double mb,
                             std::vector<Pid> pids, std::optional<std::string> profile) {
    nlohmann::json c = {{"kind", kind}, {"mb", mb}, {"name", name}, {"pids", pids}};
    if (profile) c["profile"] = *profile;
    json_["consumers"].push_back(std::move(c));
    return *this;
}

// The root is written as given and is not added to pids, so a caller that wants it listed must
// include it there.
Document& Document::session(const std::string& name, std::vector<Pid> pids, Pid root) {
    json_["consumers"].push_back({{"name", name},
                                  {"kind", "agent_session"},
                                  {"mb", 40},
                                  {"pids", std::move(pids)},
                                  {"root_pid", root},
                                  {"detail", "claude \u00B7 idle"}});
    return *this;
}

Document& Document::starts(const StartTimes& starts) {
    // Made an object up front so that an empty map is written as {} and not as null, which keeps
    // "no start times found" apart from "start times not carried".
    nlohmann::json object = nlohmann::json::object();
    // JSON keys are strings, so pid 41 started at 99 becomes "41": 99.
    for (const auto& [pid, start] : starts) object[std::to_string(pid)] = start;
    json_["process_starts"] = std::move(object);
    return *this;
}

QByteArray Document::bytes() const { return QByteArray::fromStdString(json_.dump(2) + "\n"); }

EngineSnapshot Document::decoded() const {
    // Going through the printed text instead of the tree means the test sees what parsing does to
    // the values too.
    auto result = decodeSnapshot(bytes().toStdString());
    EXPECT_TRUE(result) << result.error;
    // The expectation above doesn't stop the test, so a failed decode carries on with a default
    // snapshot.
    return result.value.value_or(EngineSnapshot{});
}

}  // namespace tarnwick::test
