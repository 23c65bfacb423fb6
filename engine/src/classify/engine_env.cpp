#include "classify/engine_env.h"

#include <unistd.h>

#include <cstdlib>

namespace tarnwick {

namespace {

bool valid_utf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
        }
        i += len;
    }
    return true;
}

std::string trim(const std::string& s) {
    const char* ws = " \t\n\r\f\v";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

}  // namespace

std::vector<std::string> parse_kept_profiles(const std::string& value) {
    std::vector<std::string> out;
    if (!valid_utf8(value)) return out;
    size_t start = 0;
    for (;;) {
        const auto comma = value.find(',', start);
        auto piece = trim(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!piece.empty()) out.push_back(std::move(piece));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

EngineEnv read_engine_env() {
    EngineEnv env;
    if (const char* keep = std::getenv("TARNWICK_KEEP_PROFILES")) env.keep_profiles = parse_kept_profiles(keep);
    if (const char* dir = std::getenv("TARNWICK_CLAUDE_SESSIONS_DIR")) {
        env.sessions_folder = dir;
    } else {
        const char* home = std::getenv("HOME");
        env.sessions_folder = std::string(home ? home : "") + "/.claude/sessions";
    }
    env.self_pid = static_cast<std::int32_t>(::getpid());
    return env;
}

}  // namespace tarnwick
