#include "collect/command_line.h"

#include <array>

#include "common/utf8.h"

namespace tarnwick {

namespace {

// Bytes that may begin a white-space character: ASCII white space and the lead bytes of the
// non-ASCII ones. Everything else is rejected with one look-up.
constexpr auto kMayStartWhiteSpace = [] {
    std::array<bool, 256> table{};
    for (const unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[c] = true;
    for (const unsigned char c : {0xC2, 0xE1, 0xE2, 0xE3}) table[c] = true;
    return table;
}();

// Length of the Unicode white-space character at `i`, or 0.
std::size_t white_space_at(std::string_view s, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (!kMayStartWhiteSpace[c]) return 0;
    if (c < 0x80) return 1;
    const auto b = [&](std::size_t k) {
        return k < s.size() ? static_cast<unsigned char>(s[k]) : 0;
    };
    if (c == 0xC2) return b(i + 1) == 0x85 || b(i + 1) == 0xA0 ? 2 : 0;  // U+0085, U+00A0
    if (c == 0xE1) return b(i + 1) == 0x9A && b(i + 2) == 0x80 ? 3 : 0;  // U+1680
    if (c == 0xE3) return b(i + 1) == 0x80 && b(i + 2) == 0x80 ? 3 : 0;  // U+3000
    const unsigned char d = b(i + 2);
    if (b(i + 1) == 0x80) {
        // U+2000..U+200A, U+2028, U+2029, U+202F
        return (d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF ? 3 : 0;
    }
    return b(i + 1) == 0x81 && d == 0x9F ? 3 : 0;  // U+205F
}

}  // namespace

namespace {

// Appends the words of valid UTF-8 text to `out`, each after a single space unless `out` is
// empty: normalising a joined text equals doing this for each of its parts.
void append_words(std::string& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (const std::size_t ws = white_space_at(text, i)) {
            i += ws;
            continue;
        }
        std::size_t end = i + 1;
        for (;;) {
            while (end < text.size() && !kMayStartWhiteSpace[static_cast<unsigned char>(text[end])])
                ++end;
            if (end >= text.size() || white_space_at(text, end) != 0) break;
            ++end;  // a lead byte that did not start white space after all
        }
        if (!out.empty()) out.push_back(' ');
        out.append(text.substr(i, end - i));
        i = end;
    }
}

}  // namespace

std::string normalize_white_space(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_words(out, text);
    return out;
}

// The rule is a left-to-right scan that retries at every position: at position i it redacts when
// the last ":" before the next "@" starts a good secret and everything from i up to that colon
// is user-part characters. For one "@" the colon and the secret stay the same while i moves up
// to the colon, and the user-part test always holds by the time i reaches the colon itself (an
// empty user part), so the scan redacts exactly when that secret is good. Doing it in one pass
// keeps enormous command lines linear instead of quadratic; the output is the same.
std::string redact_credentials(std::string_view s) {
    if (s.find('@') == std::string_view::npos) return std::string(s);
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
    // Only the first 201 scalar values matter: past them the text is cut anyway.
    if (prefix_bytes(text, kCommandLineMaxChars) == text.size()) return text;
    // A fresh string, so the kept line does not hold on to the long one's storage.
    const std::size_t keep = prefix_bytes(text, kCommandLineMaxChars - 3);
    std::string capped;
    capped.reserve(keep + 3);
    capped.append(text, 0, keep).append("...");
    return capped;
}

namespace {

// How much of the joined arguments is normalised and searched for credentials: the kept text is
// at most 200 scalar values, so a credential that starts past this point is never shown.
constexpr std::size_t kNormalizedMaxBytes = 64 * 1024;
// The profile and headless arguments carried past the cut, and the longest one carried.
constexpr std::size_t kCarriedMaxArguments = 4;
constexpr std::size_t kCarriedMaxBytes = 16 + 4096;

}  // namespace

std::string clean_command_line(const std::vector<std::string>& argv) {
    if (argv.empty()) return {};
    // Joining with spaces and then normalising is the same as appending each argument's words.
    // Every step is bounded, whatever a process puts on its command line (any user may start one
    // with a megabyte of arguments): only the head of the line is normalised, far more than the
    // kept text needs, and only a few profile and headless arguments are carried past the cut.
    std::string normalized;
    for (const auto& arg : argv) {
        if (normalized.size() >= kNormalizedMaxBytes) break;
        if (isValidUtf8(arg)) {
            append_words(normalized, arg);
        } else {
            append_words(normalized, replacingInvalidUtf8(arg));
        }
    }
    std::string cmd = cap_command_line(redact_credentials(normalized));
    std::size_t carried = 0;
    for (const auto& raw : argv) {
        if (carried == kCarriedMaxArguments) break;
        // The prefixes are ASCII, so testing the raw bytes gives the same answer. A longer
        // argument names no folder (paths end at 4096 bytes).
        if (!raw.starts_with("--user-data-dir=") && !raw.starts_with("--headless")) continue;
        if (raw.size() > kCarriedMaxBytes) continue;
        const std::string arg = replacingInvalidUtf8(raw);
        if (cmd.find(arg) == std::string::npos) {
            cmd.push_back(' ');
            cmd.append(arg);
            ++carried;
        }
    }
    return cmd;
}

}  // namespace tarnwick
