/*
 * Builds engine snapshot values in one expression, so that a test row states little more than the
 * fields it checks. Both builders take their strings and pid lists by value and move them into the
 * result, and an optional argument left out stays nullopt in the struct.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "snapshot/engine_snapshot.h"

namespace tarnwick::testing {

// A consumer as the engine would send it; fields the row does not care about stay empty.
inline EngineConsumer consumer(std::string name, std::string kind, double mb,
                               std::vector<std::int32_t> pids,
                               std::optional<std::string> profile = std::nullopt,
                               std::optional<std::string> detail = std::nullopt,
                               std::optional<std::int32_t> rootPid = std::nullopt) {
    EngineConsumer c;
    c.name = std::move(name);
    // The text is converted by consumerKindFrom here, whereas action() below stores its kind as
    // the optional text it was given.
    c.kind = consumerKindFrom(kind);
    c.mb = mb;
    c.pids = std::move(pids);
    c.profile = std::move(profile);
    c.detail = std::move(detail);
    c.root_pid = rootPid;
    return c;
}

inline EngineAction action(std::string label, std::vector<std::int32_t> pids,
                           std::int64_t reclaimMB = 0,
                           std::optional<std::string> kind = std::nullopt,
                           std::optional<std::string> detail = std::nullopt) {
    EngineAction a;
    a.label = std::move(label);
    a.pids = std::move(pids);
    a.reclaim_mb = reclaimMB;
    a.kind = std::move(kind);
    a.detail = std::move(detail);
    return a;
}

}  // namespace tarnwick::testing
