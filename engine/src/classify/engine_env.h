#pragma once

#include <string>
#include <vector>

#include "model.h"

namespace tarnwick {

// TARNWICK_KEEP_PROFILES split at ",", each piece trimmed, empty pieces dropped.
std::vector<std::string> parse_kept_profiles(const std::string& value);

// The engine's state folder under the user's runtime folder (the value of XDG_RUNTIME_DIR, or of
// TMPDIR on macOS): "<runtime>/tarnwick"; empty when the value is missing or not an absolute path.
std::string engine_state_folder(const char* runtime_folder);

// Reads TARNWICK_KEEP_PROFILES, TARNWICK_CLAUDE_SESSIONS_DIR (else HOME/.claude/sessions) and
// the engine's own pid and the runtime folder.
EngineEnv read_engine_env();

}  // namespace tarnwick
