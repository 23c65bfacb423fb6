#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tarnwick {

// The system log: diagnostics and the action trace's lines go here, never to the user.
class SystemLog {
public:
    virtual ~SystemLog() = default;

    // Writes one line under `category` ("destructive" for the action trace, "general" for
    // diagnostics, which carry the "[tarnwick] " prefix in `line` themselves).
    virtual void write(std::string_view category, std::string_view line) = 0;
};

// The text of one system log line: it always begins with "[tarnwick]"; a category other than
// "general" follows the prefix ("[tarnwick] destructive: ...").
inline std::string systemLogText(std::string_view category, std::string_view line) {
    constexpr std::string_view prefix = "[tarnwick] ";
    if (line.starts_with(prefix)) line.remove_prefix(prefix.size());
    std::string text(prefix);
    if (category != "general" && !category.empty()) {
        text += category;
        text += ": ";
    }
    text += line;
    return text;
}

// The log of this operating system (syslog(3) on Linux).
std::unique_ptr<SystemLog> makeSystemLog();

}  // namespace tarnwick
