#include "collect/command_line.h"

#include "collect/utf8.h"

namespace tarnwick {

namespace {

// Length of the Unicode white-space character at `i`, or 0.
std::size_t white_space_at(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0; };
    const unsigned char c = b(i);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (c == 0xC2 && (b(i + 1) == 0x85 || b(i + 1) == 0xA0)) return 2;  // U+0085, U+00A0
    if (c == 0xE1 && b(i + 1) == 0x9A && b(i + 2) == 0x80) return 3;     // U+1680
    if (c == 0xE2 && b(i + 1) == 0x80) {
        const unsigned char d = b(i + 2);
        // U+2000..U+200A, U+2028, U+2029, U+202F
        if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;
    }
    if (c == 0xE2 && b(i + 1) == 0x81 && b(i + 2) == 0x9F) return 3;     // U+205F
    if (c == 0xE3 && b(i + 1) == 0x80 && b(i + 2) == 0x80) return 3;     // U+3000
    return 0;
}

}  // namespace

std::string normalize_white_space(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pending_space = false;
    std::size_t i = 0;
    while (i < text.size()) {
        if (const std::size_t ws = white_space_at(text, i)) {
            pending_space = !out.empty();
            i += ws;
            continue;
        }
        if (pending_space) out.push_back(' ');
        pending_space = false;
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

// The rule is a left-to-right scan that retries at every position: at position i it redacts when
// the last ":" before the next "@" starts a good secret and everything from i up to that colon
// is user-part characters. For one "@" the colon and the secret stay the same while i moves up
// to the colon, and the user-part test always holds by the time i reaches the colon itself (an
// empty user part), so the scan redacts exactly when that secret is good. Doing it in one pass
// keeps enormous command lines linear instead of quadratic; the output is the same.
std::string redact_credentials(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t at = s.find('@', i);
        if (at == std::string_view::npos) {
            out.append(s.substr(i));
            break;
        }
        const std::size_t colon = s.substr(i, at - i).rfind(':');
        bool redact = false;
        if (colon != std::string_view::npos) {
            const std::size_t c = i + colon;
            const std::string_view secret = s.substr(c + 1, at - c - 1);
            redact = scalar_count(secret) >= 4 && secret.find(' ') == std::string_view::npos;
            if (redact) {
                out.append(s.substr(i, c + 1 - i));
                out.append("***");
                i = at;
            }
        }
        if (!redact) {
            out.append(s.substr(i, at + 1 - i));
            i = at + 1;
        }
    }
    return out;
}

std::string cap_command_line(std::string text) {
    if (text.size() <= kCommandLineMaxChars || scalar_count(text) <= kCommandLineMaxChars) return text;
    text.resize(prefix_bytes(text, kCommandLineMaxChars - 3));
    text.append("...");
    return text;
}

std::string clean_command_line(const std::vector<std::string>& argv) {
    if (argv.empty()) return {};
    std::string joined;
    for (const auto& arg : argv) {
        if (!joined.empty()) joined.push_back(' ');
        joined.append(arg);
    }
    std::string cmd = cap_command_line(redact_credentials(normalize_white_space(joined)));
    for (const auto& arg : argv) {
        const bool kept_flag = arg.starts_with("--user-data-dir=") || arg.starts_with("--headless");
        if (kept_flag && cmd.find(arg) == std::string::npos) {
            cmd.push_back(' ');
            cmd.append(arg);
        }
    }
    return cmd;
}

}  // namespace tarnwick
