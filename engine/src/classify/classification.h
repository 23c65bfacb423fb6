#pragma once

#include "classify/agent_sessions.h"
#include "classify/instance_groups.h"
#include "classify/process_index.h"
#include "model.h"

namespace tarnwick {

// Everything the consumer list, the breakdown and the action plan share about one snapshot:
// the parent links, the agent sessions and the instance groups (formed with the kept profiles
// and with the session pids claimed). Refers into the snapshot, which must outlive it.
struct Classification {
    ProcessIndex index;
    AgentSessions sessions;
    std::vector<InstanceGroup> groups;
};

Classification classify(const Snapshot& s, const EngineEnv& env);

}  // namespace tarnwick
