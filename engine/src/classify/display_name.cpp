/*
 * Reduces a process name or path to the name used for grouping and an optional version. It cuts
 * the folder and ".app", then a helper or parenthesised suffix, then the version, and last unifies
 * browser names. The suffix has to go first, as a version is looked for only at the end of the
 * text.
 */
#include "classify/display_name.h"

#include "common/text.h"
#include "common/text_scan.h"

namespace tarnwick {

namespace {

// Accepts digits and dots with at least one digit: "20.11" passes, "v20" and "." do not.
bool is_version_text(std::string_view s) {
    bool digit = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c != '.') {
            return false;
        }
    }
    return digit;
}

std::string canonical_browser_name(std::string_view name) {
    const std::string lower = lower_ascii(name);
    if (contains(lower, "brave")) return "Brave Browser";
    if (contains(lower, "google chrome") || lower == "chrome") return "Google Chrome";
    if (contains(lower, "microsoft edge") || contains(lower, "msedge")) return "Microsoft Edge";
    if (lower.starts_with("safari")) return "Safari";
    return std::string(name);
}

}  // namespace

DisplayName display_name(std::string_view process_name) {
    DisplayName out;
    std::string_view s = after_last(process_name, '/');
    if (s.ends_with(".app")) s.remove_suffix(4);

    // "Google Chrome Helper (Renderer)" is cut at " Helper", which takes the parenthesis with it.
    if (const auto helper = s.find(" Helper"); helper != std::string_view::npos) {
        s = s.substr(0, helper);
    } else if (const auto paren = s.find(" ("); paren != std::string_view::npos) {
        s = s.substr(0, paren);
    }

    for (const char sep : {'-', ' '}) {
        const auto pos = s.rfind(sep);
        if (pos == std::string_view::npos) continue;
        const auto tail = s.substr(pos + 1);
        if (!tail.empty() && is_version_text(tail)) {
            out.version = std::string(tail);
            s = s.substr(0, pos);
            break;
        }
    }

    s = trim_space(s);
    // An input such as "/opt/" has nothing after its last slash, so the whole text serves as the
    // name.
    if (s.empty()) s = trim_space(process_name);
    out.name = canonical_browser_name(s);
    return out;
}

}  // namespace tarnwick
