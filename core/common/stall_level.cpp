/*
 * Converts between StallLevel and its words, matching case exactly. The two readers differ only on
 * unknown text: the engine's falls back to ok, the stored form's returns nullopt.
 */
#include "common/stall_level.h"

namespace tarnwick {

StallLevel stallLevelFromEngine(std::string_view level) {
    if (level == "Critical") return StallLevel::critical;
    if (level == "Warn") return StallLevel::warn;
    return StallLevel::ok;
}

std::string_view storedName(StallLevel level) {
    switch (level) {
        case StallLevel::ok:
            return "Ok";
        case StallLevel::warn:
            return "Warn";
        case StallLevel::critical:
            return "Critical";
    }
    // Reached only by a value that is none of the enumerators.
    return "Ok";
}

std::optional<StallLevel> parseStoredStallLevel(std::string_view text) {
    if (text == "Ok") return StallLevel::ok;
    if (text == "Warn") return StallLevel::warn;
    if (text == "Critical") return StallLevel::critical;
    return std::nullopt;
}

}  // namespace tarnwick
