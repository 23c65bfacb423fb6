#include "platform/osascript_notification.h"

namespace tarnwick {

namespace {

// A backslash inside an AppleScript string starts an escape, so a text ending in one would
// swallow the closing quote and turn the rest of the line into code; doubled, it shows as itself.
std::string applescript_literal(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace

std::string osascript_notification_script(const Notification& n) {
    return "display notification " + applescript_literal(n.body) + " with title " +
           applescript_literal(n.title) + " sound name " + applescript_literal("Basso");
}

std::vector<std::string> osascript_notification_command(const Notification& n) {
    return {"osascript", "-e", osascript_notification_script(n)};
}

}  // namespace tarnwick
