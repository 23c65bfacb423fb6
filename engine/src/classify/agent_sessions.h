#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "classify/process_index.h"
#include "model.h"

namespace tarnwick {

// The live AI coding-agent sessions found in the sessions folder, each with its process tree.
struct AgentSessions {
    std::vector<Consumer> consumers;        // kind "agent_session", in folder order
    std::unordered_set<std::int32_t> pids;  // every pid of every session tree
};

// Reads the session files (one JSON file per session, named after its pid) of `folder`. Files
// that cannot be used are skipped one by one: a directory, an empty or malformed file, a pid
// that is not running, runs as a service, or is `self_pid` or one of its ancestors.
AgentSessions agent_sessions(const ProcessIndex& index, const std::string& folder,
                             std::int32_t self_pid);

}  // namespace tarnwick
