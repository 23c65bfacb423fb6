/*
 * Provides small string helpers for comparing, picking apart and joining text. Those that return a
 * view point into their argument, which must stay alive, while the others build new strings.
 */
#include "common/text.h"

#include "pellmark/utf8.h"

namespace tarnwick {

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// An empty part is found in every text.
bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

// Only s is folded, so a capital letter in lower can never match.
bool equals_ignoring_ascii_case(std::string_view s, std::string_view lower) {
    if (s.size() != lower.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
        if (c != lower[i]) return false;
    }
    return true;
}

std::string_view first_word(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && is_ascii_space(s[i])) ++i;
    std::size_t end = i;
    while (end < s.size() && !is_ascii_space(s[end])) ++end;
    return s.substr(i, end - i);
}

// A separator at the very end gives an empty view: "a/b/" split at "/" yields "".
std::string_view after_last(std::string_view s, char sep) {
    const auto pos = s.rfind(sep);
    return pos == std::string_view::npos ? s : s.substr(pos + 1);
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

// Zero takes the plural, as in "0 procs".
std::string counted(std::uint64_t count, std::string_view noun) {
    std::string out = std::to_string(count) + " ";
    out += noun;
    if (count != 1) out += "s";
    return out;
}

std::string printable(std::string_view s) { return printableText(s); }

}  // namespace tarnwick
