/*
 * Builds the four dashboard meters from a snapshot, the thresholds and past readings. Each
 * quantity is turned into a stress value that rises as things get worse, and the warning and
 * critical marks are put on the same scale, so `tone` and fillFraction treat the meters alike.
 * `trend` compares the stress of two readings in the history, and `arrow` reduces the difference
 * to a direction. `stress` and `build` use the same scale helpers and have to stay in step.
 */
#include "dashboard/meters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dashboard/size_format.h"

namespace tarnwick {

namespace {

constexpr std::size_t kMinimumTrendReadings = 4;
// A distance in readings, not in time: the span it covers depends on how often the history grows.
constexpr std::size_t kTrendLookback = 12;
constexpr double kTrendThreshold = 0.02;
constexpr double kSqueezeScale = 2.2;
constexpr double kLoadScale = 1.6;

std::string formatted(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

double squeezeScaleGB(const EngineThresholds& t) {
    // A full bar is 2.2 times the warning size, which puts the warning mark at 1 / 2.2, about 45%,
    // for any positive threshold.
    return t.compressor_warn_mb / 1024.0 * kSqueezeScale;
}
// With a critical load of 2 per core the full bar is 3.2, so a load of 1.6 gives stress 0.5 and
// the critical mark sits at 0.625.
double loadScale(const EngineThresholds& t) { return t.load_crit_per_core * kLoadScale; }

// Division that gives 0 instead of infinity or NaN for a zero or absurd scale.
double ratio(double value, double scale) {
    // Written as a negation so that a NaN scale is caught too.
    if (!(scale > 0) || !std::isfinite(scale)) return 0;
    const double r = value / scale;
    return std::isfinite(r) ? r : 0;
}

}  // namespace

MeterReading MeterReading::from(const EngineSnapshot& s) {
    MeterReading r;
    if (s.pressure_free_pct) r.pressureFreePct = static_cast<double>(*s.pressure_free_pct);
    r.swapPct = s.swap_pct;
    if (s.compressed_mb) r.compressedGB = *s.compressed_mb / 1024.0;
    // A core count below 1 leaves the load unknown instead of dividing by it.
    if (s.load_1m && s.ncpu && *s.ncpu >= 1)
        r.loadPerCore = *s.load_1m / static_cast<double>(*s.ncpu);
    return r;
}

namespace Meters {

// Free memory is inverted, so 30% free gives 0.7. The result has no upper limit and may pass 1; an
// unknown reading gives no value rather than 0.
std::optional<double> stress(MeterKind kind, const MeterReading& r, const EngineThresholds& t) {
    switch (kind) {
        case MeterKind::memoryLeft:
            if (!r.pressureFreePct) return std::nullopt;
            return 1 - *r.pressureFreePct / 100;
        case MeterKind::spilledToDisk:
            return r.swapPct / 100;
        case MeterKind::squeezed:
            if (!r.compressedGB) return std::nullopt;
            return ratio(*r.compressedGB, squeezeScaleGB(t));
        case MeterKind::cpuBusy:
            if (!r.loadPerCore) return std::nullopt;
            return ratio(*r.loadPerCore, loadScale(t));
    }
    return std::nullopt;
}

std::optional<double> trend(MeterKind kind, const std::vector<MeterReading>& history,
                            const EngineThresholds& t) {
    if (history.size() < kMinimumTrendReadings) return std::nullopt;
    const MeterReading& latest = history.back();
    const std::size_t last = history.size() - 1;
    // With 20 readings this is index 7, twelve before the last; with 13 or fewer it is the oldest
    // one.
    const MeterReading& older = history[last >= kTrendLookback ? last - kTrendLookback : 0];
    const auto now = stress(kind, latest, t);
    const auto before = stress(kind, older, t);
    if (!now || !before) return std::nullopt;
    return *now - *before;
}

TrendArrow arrow(const std::optional<double>& trend) {
    // A change of exactly 0.02 in either direction still shows no arrow.
    if (!trend || std::fabs(*trend) <= kTrendThreshold) return TrendArrow::none;
    return *trend > 0 ? TrendArrow::worse : TrendArrow::better;
}

MeterTone tone(const Meter& m) {
    // Critical goes first because a stress past it is normally past the warning mark as well; a
    // meter without `crit` stops at caution.
    if (m.crit && m.stress >= *m.crit) return MeterTone::close;
    if (m.stress >= m.warn) return MeterTone::caution;
    return MeterTone::calm;
}

double fillFraction(double stress) {
    // Catches NaN along with zero and negative stress.
    if (!(stress > 0)) return 0;
    return std::min(stress, 1.0);
}

std::vector<Meter> build(const EngineSnapshot& s, const EngineThresholds& t,
                         const std::vector<MeterReading>& history, const PlatformWords& words) {
    const MeterReading now = MeterReading::from(s);
    const std::string system(words.system);
    std::vector<Meter> out;

    Meter left;
    left.kind = MeterKind::memoryLeft;
    // An unknown reading is shown as 100% free and so without stress, whereas `stress` gives no
    // value for it.
    const double freePct = now.pressureFreePct.value_or(100);
    left.title = "Memory left";
    left.value = formatted("%.0f%% free", freePct);
    left.stress = 1 - freePct / 100;
    // The thresholds are inverted like the stress: a warning at 20% free becomes a mark at 0.8.
    left.warn = 1 - t.pressure_warn_free_pct / 100;
    left.crit = 1 - t.pressure_crit_free_pct / 100;
    left.note = "What " + system + " says it can still give apps";
    out.push_back(left);

    Meter spilled;
    spilled.kind = MeterKind::spilledToDisk;
    spilled.title = "Spilled to disk";
    spilled.value = fmtMB(s.swap_used_mb);
    spilled.stress = s.swap_pct / 100;
    spilled.warn = t.swap_warn_pct / 100;
    spilled.crit = t.swap_crit_pct / 100;
    spilled.note = "Memory moved to disk because RAM is full";
    out.push_back(spilled);

    Meter squeezed;
    squeezed.kind = MeterKind::squeezed;
    const double compressedGB = now.compressedGB.value_or(0);
    squeezed.title = "Squeezed";
    squeezed.value = formatted("%.1f GB", compressedGB);
    squeezed.stress = ratio(compressedGB, squeezeScaleGB(t));
    squeezed.warn = ratio(t.compressor_warn_mb / 1024.0, squeezeScaleGB(t));
    // `crit` stays unset for this meter, so its tone never goes past caution.
    squeezed.note = "Memory " + system + " compressed to make room";
    out.push_back(squeezed);

    Meter cpu;
    cpu.kind = MeterKind::cpuBusy;
    const double load = now.loadPerCore.value_or(0);
    cpu.title = "CPU busy";
    cpu.value = formatted("%.1f", load) + " per core";
    cpu.stress = ratio(load, loadScale(t));
    cpu.warn = ratio(t.load_warn_per_core, loadScale(t));
    cpu.crit = ratio(t.load_crit_per_core, loadScale(t));
    cpu.note = "Things slow down past " + formatted("%.0f", std::trunc(t.load_crit_per_core));
    out.push_back(cpu);

    // Trends come from the history alone, so the snapshot shown above counts only if its reading
    // has already been appended there.
    for (auto& m : out) m.trend = trend(m.kind, history, t);
    return out;
}

}  // namespace Meters
}  // namespace tarnwick
