#include "dashboard/size_format.h"

#include <cmath>
#include <cstdio>

namespace tarnwick {

std::string fmtMB(double megabytes) {
    // Large enough for any double printed with "%.1f" (up to 309 digits before the point).
    char text[400];
    if (megabytes >= 1024) {
        std::snprintf(text, sizeof text, "%.1f GB", megabytes / 1024);
    } else {
        // + 0.0 turns a rounded -0 into 0.
        std::snprintf(text, sizeof text, "%.0f MB", std::round(megabytes) + 0.0);
    }
    return text;
}

}  // namespace tarnwick
