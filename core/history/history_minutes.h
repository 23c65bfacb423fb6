#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "history/history_types.h"

namespace tarnwick {

// One row of the samples table with its group rows, as the database keeps it: a refresh
// (spanSeconds 0, each maximum equal to its value) or a minute's averages and extremes.
struct HistoryRow {
    struct Group {
        std::int64_t id = 0;  // the groups table's id
        double mb = 0;
        double maxMB = 0;
        friend bool operator==(const Group&, const Group&) = default;
    };

    HistorySeconds at = 0;
    int spanSeconds = 0;
    double ramUsedMB = 0, ramUsedMaxMB = 0, ramTotalMB = 0;
    double swapUsedMB = 0, swapUsedMaxMB = 0, swapTotalMB = 0;
    std::optional<double> compressedMB;
    std::optional<double> pressureFreePct, pressureFreeMinPct;
    std::optional<double> load1m, load1mMax;
    StallLevel level = StallLevel::ok;
    std::vector<Group> groups;

    friend bool operator==(const HistoryRow&, const HistoryRow&) = default;
};

// Folds refreshes into one row per minute (the minute's start is its time): averages, with a
// group missing from a refresh counting as nothing there, so that the groups of a minute still
// add up to its average use; maxima of the memory figures and of each group, the lowest free
// percentage, the worst level. A minute keeps its `keepGroups` largest groups; the others are
// added to the group `otherId`. `rows` are refreshes in time order; the result is in time order.
std::vector<HistoryRow> averageByMinute(const std::vector<HistoryRow>& rows, std::size_t keepGroups,
                                        std::int64_t otherId);

}  // namespace tarnwick
