/*
 * Condenses refreshes into one row per minute. The entry function collects consecutive rows of the
 * same minute as pointers and folds them when the minute changes, so it relies on time order. The
 * fold makes two passes over the rows: the first gathers totals and ranks the groups, the second
 * adds up what the kept groups leave out.
 */
#include "history/history_minutes.h"

#include <algorithm>
#include <map>

namespace tarnwick {

namespace {

constexpr HistorySeconds kMinute = 60;

// Integer division rounds towards zero, so a negative remainder needs one step further down: -1
// gives -60, while -60 stays -60 and 125 gives 120.
HistorySeconds minuteOf(HistorySeconds t) {
    // Rounded down for times before 1970 too.
    const HistorySeconds q = t / kMinute;
    return (t % kMinute < 0 ? q - 1 : q) * kMinute;
}

// The average of the present values, and their extreme; absent when none is present.
struct Tally {
    double sum = 0;
    int count = 0;
    std::optional<double> extreme;

    // A missing value is skipped and not counted, so the average is over the rows that had one. A
    // value without its own extreme serves as its own.
    void add(std::optional<double> value, std::optional<double> valueExtreme, bool wantMax) {
        if (!value) return;
        sum += *value;
        ++count;
        const double e = valueExtreme.value_or(*value);
        if (!extreme || (wantMax ? e > *extreme : e < *extreme)) extreme = e;
    }
    std::optional<double> average() const {
        return count > 0 ? std::optional<double>(sum / count) : std::nullopt;
    }
};

// `rows` must not be empty, since the first row gives the minute.
HistoryRow foldMinute(const std::vector<const HistoryRow*>& rows, std::size_t keepGroups,
                      std::int64_t otherId) {
    HistoryRow out;
    out.at = minuteOf(rows.front()->at);
    out.spanSeconds = static_cast<int>(kMinute);
    const auto n = static_cast<double>(rows.size());
    Tally compressed, freePct, load;
    struct GroupTally {
        double sum = 0;
        double max = 0;
    };
    std::map<std::int64_t, GroupTally> groups;
    for (const HistoryRow* r : rows) {
        out.ramUsedMB += r->ramUsedMB / n;
        out.ramUsedMaxMB = std::max(out.ramUsedMaxMB, std::max(r->ramUsedMaxMB, r->ramUsedMB));
        out.ramTotalMB += r->ramTotalMB / n;
        out.swapUsedMB += r->swapUsedMB / n;
        out.swapUsedMaxMB = std::max(out.swapUsedMaxMB, std::max(r->swapUsedMaxMB, r->swapUsedMB));
        out.swapTotalMB += r->swapTotalMB / n;
        compressed.add(r->compressedMB, std::nullopt, true);
        freePct.add(r->pressureFreePct, r->pressureFreeMinPct, false);
        load.add(r->load1m, r->load1mMax, true);
        out.level = std::max(out.level, r->level);
        for (const auto& g : r->groups) {
            auto& t = groups[g.id];
            // Sums are later divided by the number of rows, not by the rows holding the group: 300
            // MB in one of three refreshes averages 100, with a maximum of 300.
            t.sum += g.mb;
            t.max = std::max({t.max, g.maxMB, g.mb});
        }
    }
    out.compressedMB = compressed.average();
    out.pressureFreePct = freePct.average();
    out.pressureFreeMinPct = freePct.extreme;
    out.load1m = load.average();
    out.load1mMax = load.extreme;

    std::vector<HistoryRow::Group> ranked;
    for (const auto& [id, t] : groups) {
        if (id != otherId) ranked.push_back({id, t.sum / n, t.max});
    }
    // Groups of equal size stay in the map's order, by ascending id.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.mb > b.mb; });
    if (ranked.size() > keepGroups) ranked.resize(keepGroups);
    // Everything else: what the kept groups leave of each refresh, averaged, and its peak.
    HistoryRow::Group other{otherId, 0, 0};
    // The peak is the largest total within one row, not the sum of separate peaks: two groups of
    // 100 MB that never overlap peak at 100, not 200. Values already stored under `otherId` are
    // included, because that id is never ranked.
    for (const HistoryRow* r : rows) {
        double rest = 0, restMax = 0;
        for (const auto& g : r->groups) {
            const bool kept = std::any_of(ranked.begin(), ranked.end(),
                                          [&](const auto& k) { return k.id == g.id; });
            if (kept) continue;
            rest += g.mb;
            restMax += std::max(g.maxMB, g.mb);
        }
        other.mb += rest / n;
        other.maxMB = std::max(other.maxMB, restMax);
    }
    // An everything else group that the rows already had is kept even at zero.
    if (other.mb > 0 || groups.contains(otherId)) ranked.push_back(other);
    out.groups = std::move(ranked);
    return out;
}

}  // namespace

std::vector<HistoryRow> averageByMinute(const std::vector<HistoryRow>& rows, std::size_t keepGroups,
                                        std::int64_t otherId) {
    std::vector<HistoryRow> out;
    std::vector<const HistoryRow*> minute;
    for (const auto& row : rows) {
        if (!minute.empty() && minuteOf(row.at) != minuteOf(minute.front()->at)) {
            out.push_back(foldMinute(minute, keepGroups, otherId));
            minute.clear();
        }
        minute.push_back(&row);
    }
    // The last minute has no following row to close it, so it is folded here.
    if (!minute.empty()) out.push_back(foldMinute(minute, keepGroups, otherId));
    return out;
}

}  // namespace tarnwick
