#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tarnwick {

// How the autopilot treats actions the engine marks safe: never, by asking first, or by itself.
enum class AutopilotMode { off, askFirst, automatic };

inline constexpr std::array<AutopilotMode, 3> kAllAutopilotModes = {
    AutopilotMode::off, AutopilotMode::askFirst, AutopilotMode::automatic};

// The stored text, also the mode's identity: "off", "askFirst", "automatic".
std::string_view storedText(AutopilotMode mode);
// The title in the menu and the settings: "Off", "Ask first", "Automatic".
std::string_view title(AutopilotMode mode);
// The mode a stored text names exactly, if any.
std::optional<AutopilotMode> parseAutopilotMode(std::string_view text);

// The mode at start: the stored text when it names a mode, otherwise the legacy on/off flag
// (on gives automatic, off gives off).
AutopilotMode migrateAutopilotMode(std::optional<std::string_view> storedValue, bool legacyEnabled);

}  // namespace tarnwick
