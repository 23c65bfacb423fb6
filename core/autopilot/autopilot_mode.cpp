/*
 * Maps autopilot modes to stored texts and titles, and stored texts back to modes. Parsing
 * compares against storedText itself, so each stored spelling is written in one place.
 */
#include "autopilot/autopilot_mode.h"

namespace tarnwick {

std::string_view storedText(AutopilotMode mode) {
    switch (mode) {
        case AutopilotMode::off:
            return "off";
        case AutopilotMode::askFirst:
            return "askFirst";
        case AutopilotMode::automatic:
            return "automatic";
    }
    // Reached only by a value outside the enumerators, such as one from a cast.
    return "off";
}

std::string_view title(AutopilotMode mode) {
    switch (mode) {
        case AutopilotMode::off:
            return "Off";
        case AutopilotMode::askFirst:
            return "Ask first";
        case AutopilotMode::automatic:
            return "Automatic";
    }
    return "Off";
}

std::optional<AutopilotMode> parseAutopilotMode(std::string_view text) {
    for (AutopilotMode mode : kAllAutopilotModes) {
        if (storedText(mode) == text) return mode;
    }
    return std::nullopt;
}

AutopilotMode migrateAutopilotMode(std::optional<std::string_view> storedValue,
                                   bool legacyEnabled) {
    if (storedValue) {
        // Unknown text counts as missing: "Ask first" is a title, not a stored text, so the legacy
        // flag decides.
        if (auto mode = parseAutopilotMode(*storedValue)) return *mode;
    }
    return legacyEnabled ? AutopilotMode::automatic : AutopilotMode::off;
}

}  // namespace tarnwick
