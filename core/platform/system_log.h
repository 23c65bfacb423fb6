#pragma once

#include <memory>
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

// The log of this operating system (syslog(3) on Linux).
std::unique_ptr<SystemLog> makeSystemLog();

}  // namespace tarnwick
