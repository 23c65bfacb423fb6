#pragma once

#include <string>
#include <vector>

#include "model.h"

namespace tarnwick {

// TARNWICK_KEEP_PROFILES split at ",", each piece trimmed, empty pieces dropped.
std::vector<std::string> parse_kept_profiles(const std::string& value);

// Reads TARNWICK_KEEP_PROFILES, TARNWICK_CLAUDE_SESSIONS_DIR (else HOME/.claude/sessions) and
// the engine's own pid.
EngineEnv read_engine_env();

}  // namespace tarnwick
