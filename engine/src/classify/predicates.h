#pragma once

#include <string_view>

namespace tarnwick {

// Predicates on a display name or an instance-group key (ASCII case ignored).

// A word of the text (split at every non-alphanumeric character) is a browser word.
bool is_browser(std::string_view text);
// The text contains the name of an AI coding tool.
bool is_agent(std::string_view text);
// The text is exactly a script runtime ("node", "python3", ...).
bool is_runtime(std::string_view text);
// The text contains the name of a well-known desktop application.
bool is_known_app(std::string_view text);
// A shell that Claude Code started from one of its shell snapshots.
bool is_agent_shell(std::string_view display, std::string_view cmd);
// A process of the operating system, left out of every consumer.
bool is_system_process(std::string_view name, std::string_view cmd);
// A runner such as npm or vite whose first argument says what it runs.
bool is_runner(std::string_view label);

}  // namespace tarnwick
