#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model.h"

namespace tarnwick {

// What a runtime process is running: "server" for node server.js, "vite dev", "mcp-server"
// for npx -y @scope/mcp-server, "idle/runtime" for a bare interpreter.
std::string script_label(const ProcInfo& p);
// The same from the words of a command line (the process name stands in when it is empty).
std::string script_label(std::string_view cmd, std::string_view name);

// The build or test tool a command line runs ("cargo build", "npm install", "node --test"),
// absent for anything else.
std::optional<std::string> dev_tool_label(std::string_view cmd);

}  // namespace tarnwick
