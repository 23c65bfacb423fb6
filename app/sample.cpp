/*
 * Turns an engine snapshot into one history point, leaving optional figures empty when their
 * source is.
 */
#include "app/sample.h"

namespace tarnwick {

Sample Sample::from(const EngineSnapshot& snapshot, WallTime at) {
    Sample s;
    s.at = at;
    // Load 6 on 4 cpus gives 1.5; a count of 0 is never divided by.
    if (snapshot.load_1m && snapshot.ncpu && *snapshot.ncpu >= 1) {
        s.loadPerCore = *snapshot.load_1m / static_cast<double>(*snapshot.ncpu);
    }
    s.swapPct = snapshot.swap_pct;
    if (snapshot.compressed_mb) s.compressedGB = *snapshot.compressed_mb / 1024.0;
    if (snapshot.pressure_free_pct)
        s.pressureFreePct = static_cast<double>(*snapshot.pressure_free_pct);
    return s;
}

}  // namespace tarnwick
