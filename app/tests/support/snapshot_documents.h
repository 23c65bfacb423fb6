#pragma once

#include <QByteArray>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/platform/pid.h"
#include "core/snapshot/engine_snapshot.h"

namespace tarnwick::test {

// Builds snapshot documents as the engine prints them, with only what a test cares about
// changed from a plain healthy machine.
class Document {
public:
    Document();

    Document& level(const std::string& level, const std::string& headline);
    Document& pressureFree(std::optional<int> percent);
    Document& memory(double ramUsedMB, double ramTotalMB, double swapUsedMB, double swapPct);
    Document& reasons(std::vector<std::string> reasons);
    Document& breakdown(std::vector<std::string> lines);
    Document& action(const std::string& label, std::vector<Pid> pids, int reclaimMB,
                     const std::string& kind = "quit", bool autoSafe = false,
                     std::optional<std::string> detail = std::nullopt);
    Document& consumer(const std::string& name, const std::string& kind, double mb,
                       std::vector<Pid> pids, std::optional<std::string> profile = std::nullopt);
    // An agent session consumer (kind "agent_session") of 40 MB rooted at `root`, idle.
    Document& session(const std::string& name, std::vector<Pid> pids, Pid root);
    // The start times the engine read while sampling ("process_starts"); without this call the
    // document carries none, as an older engine's did.
    Document& starts(const StartTimes& starts);

    nlohmann::json& json() { return json_; }
    QByteArray bytes() const;
    // The document as the application decodes it (a failed decode fails the test).
    EngineSnapshot decoded() const;

private:
    nlohmann::json json_;
};

inline EngineSnapshot decode(const Document& doc) { return doc.decoded(); }

}  // namespace tarnwick::test
