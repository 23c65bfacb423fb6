/*
 * Collects the engine's settings from environment variables into one EngineEnv. The kept-profile
 * list and the state folder are worked out by functions that take plain values, so they can be
 * called without touching the environment. When their variables are unset, keep_profiles and
 * pressure_file stay as EngineEnv initialised them.
 */
#include "classify/engine_env.h"

#include <unistd.h>

#include <cstdlib>

#include "common/text.h"
#include "common/text_scan.h"
#include "common/utf8.h"

namespace tarnwick {

std::vector<std::string> parse_kept_profiles(const std::string& value) {
    std::vector<std::string> out;
    // Not UTF-8: as if unset.
    if (replacingInvalidUtf8(value) != value) return out;
    // "a, ,b," gives "a" and "b". After the trailing comma start equals the length, which substr
    // accepts, and the empty piece is dropped.
    std::size_t start = 0;
    for (;;) {
        const auto comma = value.find(',', start);
        const auto piece = trim_space(std::string_view(value).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!piece.empty()) out.emplace_back(piece);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

std::string engine_state_folder(const char* runtime_folder) {
    if (!runtime_folder || runtime_folder[0] != '/') return {};
    std::string folder = runtime_folder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // "/" is emptied so that the result is "/tarnwick" and not "//tarnwick".
    if (folder == "/") folder.clear();
    return folder + "/tarnwick";
}

EngineEnv read_engine_env() {
    EngineEnv env;
    if (const char* keep = std::getenv("TARNWICK_KEEP_PROFILES"))
        env.keep_profiles = parse_kept_profiles(keep);
    // A variable set to empty text still counts as set, so HOME is not consulted.
    if (const char* dir = std::getenv("TARNWICK_CLAUDE_SESSIONS_DIR")) {
        env.sessions_folder = dir;
    } else {
        const char* home = std::getenv("HOME");
        env.sessions_folder = std::string(home ? home : "") + "/.claude/sessions";
    }
    if (const char* file = std::getenv("TARNWICK_PRESSURE_FILE")) env.pressure_file = file;
    env.self_pid = static_cast<std::int32_t>(::getpid());
    env.state_folder = engine_state_folder(
        std::getenv(env.platform == Platform::macOS ? "TMPDIR" : "XDG_RUNTIME_DIR"));
    return env;
}

}  // namespace tarnwick
