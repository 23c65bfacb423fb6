/*
 * Turns seconds into short text, cutting rather than rounding: 3599 gives "59m", 7500 gives
 * "2h5m".
 */
#include "common/duration_text.h"

namespace tarnwick {

std::string duration_text(std::uint64_t secs) {
    if (secs < 60) return std::to_string(secs) + "s";
    if (secs < 3600) return std::to_string(secs / 60) + "m";
    return std::to_string(secs / 3600) + "h" + std::to_string(secs % 3600 / 60) + "m";
}

}  // namespace tarnwick
