#include "common/size_text.h"

#include <cstdio>

namespace tarnwick {

std::string fixed_text(double value, int decimals) {
    // printf rounds the exact binary value in the current rounding mode (to nearest, ties to
    // even), and the engine never changes the locale, so the point is always ".".
    char buf[400];
    const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    if (n < 0) return {};
    return std::string(buf, static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n)
                                                                     : sizeof buf - 1);
}

std::string size_text(std::uint64_t mb) {
    if (mb >= 1024) return fixed_text(static_cast<double>(mb) / 1024.0, 1) + " GB";
    return std::to_string(mb) + " MB";
}

}  // namespace tarnwick
