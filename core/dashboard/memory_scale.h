#pragma once

// The memory bar's scale and the ruler under it, and the header's sentence over them.

#include <string>
#include <vector>

#include "common/platform_words.h"
#include "snapshot/engine_snapshot.h"

namespace tarnwick {

struct RulerTick {
    double mb = 0;      // where the label stands on the scale
    std::string label;  // whole gigabytes
    friend bool operator==(const RulerTick&, const RulerTick&) = default;
};

namespace MemoryScale {

inline constexpr double kTickStepMB = 4096;

// The megabytes the full width of the bar stands for: RAM plus what is on disk, at least 1.
double scaleMB(const EngineSnapshot& snapshot);

// Labels every 4096 MB from 0 up to the scale, leaving out any within 2048 MB of the RAM end.
std::vector<RulerTick> ticks(double ramTotalMB, double scaleMB);

// The label at the end of physical RAM: "16.0 GB RAM".
std::string ramLabel(double ramTotalMB);

// "Using 12.0 of 16.0 GB." or, with at least 512 MB on disk, "Holding 12.5 GB on a 16.0 GB Mac.
// 0.5 GB of it waits on the disk."
std::string headerSentence(const EngineSnapshot& snapshot,
                           const PlatformWords& words = platformWords());

}  // namespace MemoryScale
}  // namespace tarnwick
