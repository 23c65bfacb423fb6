#pragma once

// The four meters at the top of the memory page: what each shows, how stressed it is on its own
// scale, where its warning and critical marks sit, and how it moved against about a minute ago.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/platform_words.h"
#include "snapshot/engine_snapshot.h"

namespace tarnwick {

// The figures a meter reads, from a snapshot or from one sample of the store's history.
struct MeterReading {
    std::optional<double> pressureFreePct;
    double swapPct = 0;
    std::optional<double> compressedGB;
    std::optional<double> loadPerCore;

    static MeterReading from(const EngineSnapshot& snapshot);
    friend bool operator==(const MeterReading&, const MeterReading&) = default;
};

enum class MeterKind { memoryLeft, spilledToDisk, squeezed, cpuBusy };

inline constexpr std::array<MeterKind, 4> kAllMeterKinds = {
    MeterKind::memoryLeft, MeterKind::spilledToDisk, MeterKind::squeezed, MeterKind::cpuBusy};

struct Meter {
    MeterKind kind = MeterKind::memoryLeft;
    std::string title;
    std::string value;
    double stress = 0;  // 0 relaxed, 1 the end of the scale; may exceed 1
    double warn = 0;
    std::optional<double> crit;
    std::string note;  // the meter's help text
    std::optional<double> trend;

    friend bool operator==(const Meter&, const Meter&) = default;
};

// The colour a meter's fill takes.
enum class MeterTone { calm, caution, close };

// Where a meter's trend points: up (worse) or down (better) only beyond a change of 0.02.
enum class TrendArrow { none, worse, better };

namespace Meters {

// The four meters for a snapshot, with trends from the history (oldest first).
std::vector<Meter> build(const EngineSnapshot& snapshot, const EngineThresholds& thresholds,
                         const std::vector<MeterReading>& history,
                         const PlatformWords& words = platformWords());

// A meter's stress for one reading; nullopt when the reading lacks the figure it needs (a
// snapshot's missing figures read as 100 % free, no compression and no load, so `build` never
// asks for those).
std::optional<double> stress(MeterKind kind, const MeterReading& reading,
                             const EngineThresholds& thresholds);

// The stress of the latest reading minus the stress of the reading 12 places before it (the
// first when there are fewer); none with fewer than 4 readings or when either lacks the figure.
std::optional<double> trend(MeterKind kind, const std::vector<MeterReading>& history,
                            const EngineThresholds& thresholds);

TrendArrow arrow(const std::optional<double>& trend);
MeterTone tone(const Meter& meter);
// The fill's share of the track: the stress, at most the whole track, never below 0.
double fillFraction(double stress);

}  // namespace Meters
}  // namespace tarnwick
