/*
 * Converts one engine snapshot into a history sample. The machine's figures are copied over, then
 * the used RAM is split between the compressor, the kept groups and everything else. That last
 * entry is a remainder, so it has to be worked out after the groups are scaled and chosen.
 */
#include "history/history_sample.h"

#include <algorithm>
#include <cmath>

#include "dashboard/memory_map.h"

namespace tarnwick {

HistorySeconds historySeconds(WallTime t) {
    return std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
}

HistorySample historySampleOf(const EngineSnapshot& s, WallTime at, std::size_t keptGroups) {
    HistorySample out;
    out.at = historySeconds(at);
    out.ramUsedMB = s.ram_used_mb;
    out.ramTotalMB = s.ram_total_mb;
    out.swapUsedMB = s.swap_used_mb;
    out.swapTotalMB = s.swap_total_mb;
    out.compressedMB = s.compressed_mb;
    if (s.pressure_free_pct) out.pressureFreePct = static_cast<double>(*s.pressure_free_pct);
    out.load1m = s.load_1m;
    out.level = stallLevelFromEngine(s.advice.level);

    // As on the memory bar: the compressor's part of the used RAM is its own; the groups share
    // the rest, scaled down together when they claim more.
    const double compressed =
        std::clamp(s.compressed_mb.value_or(0), 0.0, std::max(0.0, s.ram_used_mb));
    const double appMemory = std::max(0.0, s.ram_used_mb - compressed);
    static const std::vector<EngineConsumer> kNone;
    const auto groups =
        MemoryMap::visibleConsumers(s.consumers ? *s.consumers : kNone, /*showAll=*/true, {});
    double total = 0;
    for (const auto& g : groups)
        if (std::isfinite(g.mb) && g.mb > 0) total += g.mb;
    // With 6000 MB to share and groups claiming 7500, the scale is 0.8 and a group of 3000 is
    // stored as 2400. Groups that claim less are not scaled up.
    const double scale = total > 0 && appMemory < total ? appMemory / total : 1;

    double kept = 0;
    for (const auto& g : groups) {
        // Groups are taken in the order they arrive, with no sorting here. Empty ones are skipped
        // without using up a place.
        if (out.groups.size() == keptGroups) break;
        const double mb = std::isfinite(g.mb) && g.mb > 0 ? g.mb * scale : 0;
        if (mb <= 0) continue;
        out.groups.push_back({g.id, g.displayName, g.kind, mb});
        kept += mb;
    }
    out.groups.push_back({std::string(kHistoryOtherKey), std::string(kHistoryOtherName),
                          ConsumerKind::other, std::max(0.0, appMemory - kept)});
    return out;
}

}  // namespace tarnwick
