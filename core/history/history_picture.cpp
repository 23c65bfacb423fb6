/*
 * Builds the stacked picture of a stretch of history and finds the row nearest to a time. A binary
 * search first cuts out the rows of the stretch, so the points must be in time order. The layers
 * are then planned from totals over all those rows, before anything is stacked, so that a group
 * keeps the same layer in every slice. Finally the rows are walked once, each one opening a new
 * slice or widening the last.
 */
#include "history/history_picture.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "dashboard/memory_map.h"

namespace tarnwick {

namespace {

// Rows farther apart than this were not recorded in between (the application was not running,
// or the engine failed): the picture leaves the stretch empty.
double gapLimitSeconds(const HistoryPoint& later) { return later.spanSeconds > 0 ? 180 : 60; }

using PointSpan = std::pair<std::size_t, std::size_t>;  // [first, end) of range.points

// Both ends are inclusive in time, and the result is a half-open index range. The second search
// starts at `first`, so a `to` before `from` gives an empty span rather than a reversed one.
PointSpan pointsWithin(const HistoryRange& range, HistorySeconds from, HistorySeconds to) {
    const auto& p = range.points;
    const auto first = std::lower_bound(
        p.begin(), p.end(), from, [](const HistoryPoint& a, HistorySeconds t) { return a.at < t; });
    const auto end = std::upper_bound(
        first, p.end(), to, [](HistorySeconds t, const HistoryPoint& a) { return t < a.at; });
    return {static_cast<std::size_t>(first - p.begin()), static_cast<std::size_t>(end - p.begin())};
}

// The layers and, for every group of the range, the layer it is drawn in.
struct LayerPlan {
    std::vector<HistoryLayer> layers;
    // Indexed by the group's position in range.groups; holds a position in `layers`.
    std::vector<std::uint32_t> layerOfGroup;
    std::size_t otherLayer = 0;
    // Set only when some row of the stretch has compressed memory.
    std::optional<std::size_t> compressorLayer;
};

// Ranks the groups by their total over the span, which gives the same order as the mean. With
// totals of 600, 300 and 100 MB over 10 rows and `maxGroups` 2, the means are 60 and 30, and
// everything else gets 10.
LayerPlan planLayers(const HistoryRange& range, PointSpan span, std::size_t maxGroups) {
    const std::size_t count = span.second - span.first;
    std::vector<double> sums(range.groups.size(), 0);
    bool anyCompressed = false;
    double compressedSum = 0;
    double otherSum = 0;
    for (std::size_t i = span.first; i < span.second; ++i) {
        const auto [begin, end] = range.valuesOf(i);
        for (const HistoryValue* v = begin; v != end; ++v) sums[v->group] += v->mb;
        anyCompressed = anyCompressed || range.points[i].compressedMB > 0;
        compressedSum += range.points[i].compressedMB;
    }
    std::vector<std::uint32_t> order;
    for (std::uint32_t g = 0; g < range.groups.size(); ++g) {
        if (range.groups[g].isOther()) {
            otherSum += sums[g];
        } else if (sums[g] > 0) {
            order.push_back(g);
        }
    }
    // Equal totals are ordered by name, so the order of the layers does not depend on how the
    // range numbers its groups.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (sums[a] != sums[b]) return sums[a] > sums[b];
        return range.groups[a].name < range.groups[b].name;
    });
    if (order.size() > maxGroups) {
        for (std::size_t i = maxGroups; i < order.size(); ++i) otherSum += sums[order[i]];
        order.resize(maxGroups);
    }

    // An empty span divides by 1, which leaves the everything else layer with a mean of 0.
    const double n = count > 0 ? static_cast<double>(count) : 1;
    LayerPlan plan;
    // Advances only for groups that take a ramp colour, so the others do not use up a step of it.
    std::size_t plain = 0;
    for (std::uint32_t g : order) {
        const auto& info = range.groups[g];
        plan.layers.push_back({info.key, info.name, info.kind, HistoryLayer::Role::group,
                               MemoryMap::groupColor(info.kind, plain), sums[g] / n});
        if (MemoryMap::takesRampColor(info.kind)) ++plain;
    }
    // This layer is added even when nothing falls into it, because every group without a layer of
    // its own is mapped to it.
    plan.otherLayer = plan.layers.size();
    plan.layers.push_back({std::string(kHistoryOtherKey), std::string(kHistoryOtherName),
                           ConsumerKind::other, HistoryLayer::Role::other, MemoryMap::kOtherColor,
                           otherSum / n});
    if (anyCompressed) {
        plan.compressorLayer = plan.layers.size();
        plan.layers.push_back({"compressor", "Compressor", ConsumerKind::other,
                               HistoryLayer::Role::compressor, DashboardColor::clear(),
                               compressedSum / n});
    }
    // Start with every group in everything else, then overwrite the kept ones; stacking a value is
    // then a plain lookup with no missing case.
    plan.layerOfGroup.assign(range.groups.size(), static_cast<std::uint32_t>(plan.otherLayer));
    for (std::size_t l = 0; l < order.size(); ++l)
        plan.layerOfGroup[order[l]] = static_cast<std::uint32_t>(l);
    return plan;
}

}  // namespace

HistoryPicture historyPicture(const HistoryRange& range, HistorySeconds from, HistorySeconds to,
                              int columns, std::size_t maxGroups) {
    HistoryPicture out;
    out.from = from;
    out.to = to;
    const PointSpan span = pointsWithin(range, from, to);
    LayerPlan plan = planLayers(range, span, maxGroups);
    out.layers = std::move(plan.layers);
    const std::size_t layerCount = out.layers.size();
    const std::size_t count = span.second - span.first;
    // The layers are already filled in here, so an empty stretch still returns them, without
    // slices.
    if (count == 0 || columns <= 0 || to <= from) return out;

    // The stacked tops of one row.
    std::vector<float> stack(layerCount);
    // Sizes are gathered per layer and then summed from the bottom up: 500, 200 and 300 become
    // tops of 500, 700 and 1000. The buffer is shared between rows, so it is cleared first.
    auto stackOf = [&](std::size_t i) {
        std::fill(stack.begin(), stack.end(), 0.0f);
        const auto [begin, end] = range.valuesOf(i);
        for (const HistoryValue* v = begin; v != end; ++v)
            stack[plan.layerOfGroup[v->group]] += v->mb;
        if (plan.compressorLayer) stack[*plan.compressorLayer] = range.points[i].compressedMB;
        std::partial_sum(stack.begin(), stack.end(), stack.begin());
    };

    // With no more rows than columns, the row index serves as the column, so no two rows share a
    // slice.
    const bool everyRow = count <= static_cast<std::size_t>(columns);
    const double width = static_cast<double>(to - from);
    long lastColumn = -2;
    const HistoryPoint* previous = nullptr;
    for (std::size_t i = span.first; i < span.second; ++i) {
        const HistoryPoint& p = range.points[i];
        out.highestMB =
            std::max({out.highestMB, static_cast<double>(p.ramTotalMB + p.swapUsedMaxMB),
                      static_cast<double>(p.ramUsedMaxMB)});
        const bool gap = previous && static_cast<double>(p.at - previous->at) > gapLimitSeconds(p);
        stackOf(i);
        // Over 3600 seconds and 100 columns, a row 1800 seconds in falls into column 50, whose
        // middle is at 1818. A row exactly at `to` would give column 100, and the clamp puts it in
        // 99.
        const long column =
            everyRow ? static_cast<long>(i)
                     : std::clamp(static_cast<long>(std::floor((p.at - from) / width * columns)),
                                  0L, static_cast<long>(columns) - 1);
        if (column != lastColumn) {
            HistorySlice slice;
            slice.at =
                everyRow ? static_cast<double>(p.at) : from + (column + 0.5) * width / columns;
            // When rows are merged, a skipped column also counts as a gap, even if the time
            // between the rows is within the limit. The first slice never has one.
            slice.gapBefore =
                !out.slices.empty() && (gap || (!everyRow && column != lastColumn + 1));
            slice.usedLowMB = p.ramUsedMB;
            slice.usedHighMB = std::max(p.ramUsedMB, p.ramUsedMaxMB);
            slice.ramTotalMB = p.ramTotalMB;
            slice.swapTopMB = p.ramTotalMB + std::max(p.swapUsedMB, p.swapUsedMaxMB);
            slice.level = p.level;
            out.slices.push_back(slice);
            out.tops.insert(out.tops.end(), stack.begin(), stack.end());
            lastColumn = column;
        } else {
            HistorySlice& slice = out.slices.back();
            // A gap inside one pixel column is too short to show.
            slice.usedLowMB = std::min(slice.usedLowMB, p.ramUsedMB);
            slice.usedHighMB = std::max({slice.usedHighMB, p.ramUsedMB, p.ramUsedMaxMB});
            slice.ramTotalMB = std::max(slice.ramTotalMB, p.ramTotalMB);
            slice.swapTopMB =
                std::max(slice.swapTopMB, p.ramTotalMB + std::max(p.swapUsedMB, p.swapUsedMaxMB));
            slice.level = std::max(slice.level, p.level);
            // The block of the last slice. Stacked tops are compared, not layer sizes, so rows
            // with tops 100, 300 and 200, 250 give 200, 300.
            float* tops = out.tops.data() + (out.slices.size() - 1) * layerCount;
            for (std::size_t l = 0; l < layerCount; ++l) tops[l] = std::max(tops[l], stack[l]);
        }
        // Updated for merged rows too, so a gap is measured from the row just before and not from
        // the start of the slice.
        previous = &p;
    }
    return out;
}

std::optional<std::size_t> nearestPoint(const HistoryRange& range, HistorySeconds from,
                                        HistorySeconds to, double at) {
    const PointSpan span = pointsWithin(range, from, to);
    if (span.first == span.second) return std::nullopt;
    const auto& p = range.points;
    // Finds the first row at or after `at`; only this row and the one before it can be nearest.
    const auto after = std::lower_bound(p.begin() + static_cast<std::ptrdiff_t>(span.first),
                                        p.begin() + static_cast<std::ptrdiff_t>(span.second), at,
                                        [](const HistoryPoint& a, double t) { return a.at < t; });
    auto index = static_cast<std::size_t>(after - p.begin());
    if (index == span.second) return span.second - 1;
    // A tie goes to the earlier row: between rows at 100 and 110, a time of 105 picks the first
    // and 106 the second.
    if (index > span.first && at - p[index - 1].at <= p[index].at - at) return index - 1;
    return index;
}

}  // namespace tarnwick
