/*
 * Computes the memory bar's scale, the ruler's labels and the sentence above them from megabyte
 * figures, at 1024 MB to the gigabyte.
 */
#include "dashboard/memory_scale.h"

#include <cmath>
#include <cstdio>

namespace tarnwick::MemoryScale {

namespace {

std::string gigabytes(double mb) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", mb / 1024.0);
    return buffer;
}

}  // namespace

double scaleMB(const EngineSnapshot& s) {
    const double scale = s.ram_total_mb + s.swap_used_mb;
    // A NaN, infinite or smaller sum becomes 1, so the result can serve as a divisor.
    return std::isfinite(scale) && scale >= 1 ? scale : 1;
}

std::vector<RulerTick> ticks(double ramTotalMB, double scaleMB) {
    std::vector<RulerTick> out;
    if (!std::isfinite(scaleMB) || scaleMB < 0) return out;
    // A scale of millions of steps is no ruler anyone can read; the labels would overlap anyway.
    constexpr int kMostTicks = 4096;
    for (int i = 0; i <= kMostTicks; ++i) {
        const double mb = i * kTickStepMB;
        if (mb > scaleMB) break;
        // Leaves room for the label at the RAM end. With 16384 MB of RAM and a scale of 20480 the
        // labels are 0, 4, 8, 12 and 20; a tick exactly 2048 MB away stays.
        if (std::fabs(mb - ramTotalMB) < kTickStepMB / 2) continue;
        out.push_back({mb, std::to_string(static_cast<long long>(mb / 1024))});
    }
    return out;
}

std::string ramLabel(double ramTotalMB) { return gigabytes(ramTotalMB) + " GB RAM"; }

std::string headerSentence(const EngineSnapshot& s, const PlatformWords& words) {
    // Below this the swap goes unmentioned, so the smallest amount named is "0.5 GB".
    if (s.swap_used_mb >= 512) {
        return "Holding " + gigabytes(s.ram_used_mb + s.swap_used_mb) + " GB on a " +
               gigabytes(s.ram_total_mb) + " GB " + std::string(words.computer) + ". " +
               gigabytes(s.swap_used_mb) + " GB of it waits on the disk.";
    }
    return "Using " + gigabytes(s.ram_used_mb) + " of " + gigabytes(s.ram_total_mb) + " GB.";
}

}  // namespace tarnwick::MemoryScale
