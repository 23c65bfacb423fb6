#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "dashboard/palette.h"
#include "history/history_types.h"

namespace tarnwick {

// One band of the stacked picture, bottom first.
struct HistoryLayer {
    enum class Role { group, other, compressor };

    std::string key;  // the group's id; "other", "compressor"
    std::string name;
    ConsumerKind kind = ConsumerKind::other;
    Role role = Role::group;
    DashboardColor color;  // as the memory bar colours the group; clear for the compressor
    double meanMB = 0;     // over the stretch shown, absent counting as nothing

    friend bool operator==(const HistoryLayer&, const HistoryLayer&) = default;
};

// One column of the picture: a stored row when there are fewer rows than pixel columns, else
// every row that falls into one pixel column, as its lowest and highest values.
struct HistorySlice {
    double at = 0;           // seconds since 1970: the row's time, or the column's middle
    bool gapBefore = false;  // nothing was recorded between the previous slice and this one
    float usedLowMB = 0;     // RAM used, its lowest and highest in the column
    float usedHighMB = 0;
    float ramTotalMB = 0;
    float swapTopMB = 0;                // RAM total plus the swap in use, the highest in the column
    StallLevel level = StallLevel::ok;  // the worst in the column

    friend bool operator==(const HistorySlice&, const HistorySlice&) = default;
};

// What the history page draws for one stretch of time at one width.
struct HistoryPicture {
    HistorySeconds from = 0, to = 0;
    std::vector<HistoryLayer> layers;
    std::vector<HistorySlice> slices;
    // The top of each layer in each slice, stacked (the layer's own size plus everything below
    // it), the column's highest: tops[slice * layers.size() + layer].
    std::vector<float> tops;
    double highestMB = 0;  // the largest RAM total plus swap, or RAM used, in the stretch

    float top(std::size_t slice, std::size_t layer) const {
        return tops[slice * layers.size() + layer];
    }
    friend bool operator==(const HistoryPicture&, const HistoryPicture&) = default;
};

// The picture of the rows with from <= time <= to at `columns` pixel columns: the `maxGroups`
// groups with the largest mean over the stretch by themselves, largest at the bottom, coloured as
// the memory bar colours groups; the other groups in everything else, then the compressor. Each
// series is cut down to the width: with more rows than columns, every column holds the lowest
// and highest values of its rows, so thirty days cost about what an hour costs.
HistoryPicture historyPicture(const HistoryRange& range, HistorySeconds from, HistorySeconds to,
                              int columns, std::size_t maxGroups);

// The index of the row nearest to `at` among those with from <= time <= to; none without one.
std::optional<std::size_t> nearestPoint(const HistoryRange& range, HistorySeconds from,
                                        HistorySeconds to, double at);

}  // namespace tarnwick
