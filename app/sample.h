#pragma once

#include <optional>

#include "core/common/reference_date.h"
#include "core/snapshot/engine_snapshot.h"

namespace tarnwick {

// One point of the store's ten-minute history, for the dashboard's meters and trends.
struct Sample {
    WallTime at;
    std::optional<double> loadPerCore;  // load_1m / ncpu; absent without both or below one cpu
    double swapPct = 0;
    std::optional<double> compressedGB;  // compressed_mb / 1024
    std::optional<double> pressureFreePct;

    static Sample from(const EngineSnapshot& snapshot, WallTime at);
    friend bool operator==(const Sample&, const Sample&) = default;
};

}  // namespace tarnwick
