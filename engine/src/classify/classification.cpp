/*
 * Runs the steps in a fixed order: the session pids must be known before the groups that leave
 * them out.
 */
#include "classify/classification.h"

namespace tarnwick {

Classification classify(const Snapshot& s, const EngineEnv& env) {
    ProcessIndex index(s.processes);
    auto sessions = agent_sessions(index, env.sessions_folder, env.self_pid);
    auto groups = instance_groups(s.processes, env.keep_profiles, sessions.pids);
    return {std::move(index), std::move(sessions), std::move(groups)};
}

}  // namespace tarnwick
