/*
 * Lets a stretch of history grow at its new end and shrink at its old one while its arrays stay in
 * step. A point records only where its values begin in the shared array, so append and dropBefore
 * rewrite those offsets whenever values move. Values name groups by index, which holds only within
 * one range, so indexes are translated before values are copied across. Points must stay in time
 * order, since append compares with the last one and dropBefore searches by bisection.
 */
#include "history/history_types.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tarnwick {

namespace {

constexpr std::array<std::pair<HistoryEventKind, std::string_view>, 5> kEventKindTexts{{
    {HistoryEventKind::stall, "stall"},
    {HistoryEventKind::action, "action"},
    {HistoryEventKind::leak, "leak"},
    {HistoryEventKind::notification, "notification"},
    {HistoryEventKind::oomKill, "oom_kill"},
}};

HistorySeconds lastMoment(const HistoryEvent& event) { return event.endAt.value_or(event.at); }

}  // namespace

std::string_view historyEventKindText(HistoryEventKind kind) {
    for (const auto& [k, text] : kEventKindTexts)
        if (k == kind) return text;
    return "action";
}

std::optional<HistoryEventKind> parseHistoryEventKind(std::string_view text) {
    for (const auto& [k, name] : kEventKindTexts)
        if (name == text) return k;
    return std::nullopt;
}

// The last point has no successor, so its values run to the end of the array. With offsets 0 and 3
// and five values, point 0 owns values 0 to 2 and point 1 owns 3 and 4. `index` must be below
// points.size(), and the pointers go stale once `values` changes.
std::pair<const HistoryValue*, const HistoryValue*> HistoryRange::valuesOf(
    std::size_t index) const {
    const std::size_t first = points[index].firstValue;
    const std::size_t end =
        index + 1 < points.size() ? points[index + 1].firstValue : values.size();
    return {values.data() + first, values.data() + end};
}

// A known key keeps its index, so values already stored still point at the right group.
std::uint32_t HistoryRange::groupIndex(const HistoryGroupInfo& info) {
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].key == info.key) {
            // The latest name and kind win: a read later in time knows them better.
            groups[i] = info;
            return static_cast<std::uint32_t>(i);
        }
    }
    groups.push_back(info);
    return static_cast<std::uint32_t>(groups.size() - 1);
}

void HistoryRange::append(const HistoryRange& newer) {
    // Maps the newer range's group indexes to this one's: if it lists A, B and this range holds
    // only B, the result is 1, 0.
    std::vector<std::uint32_t> remap;
    remap.reserve(newer.groups.size());
    for (const auto& g : newer.groups) remap.push_back(groupIndex(g));
    // Far below any real time, so an empty range accepts all points.
    const HistorySeconds last = points.empty() ? HistorySeconds{-1} << 62 : points.back().at;
    for (std::size_t i = 0; i < newer.points.size(); ++i) {
        if (newer.points[i].at <= last) continue;
        HistoryPoint p = newer.points[i];
        // Taken before the values are copied, while the size is still the position of the first
        // one.
        p.firstValue = static_cast<std::uint32_t>(values.size());
        const auto [begin, end] = newer.valuesOf(i);
        for (const HistoryValue* v = begin; v != end; ++v) {
            HistoryValue copy = *v;
            copy.group = remap[v->group];
            values.push_back(copy);
        }
        points.push_back(p);
    }
    for (const auto& e : newer.events) {
        auto held = std::find_if(events.begin(), events.end(),
                                 [&](const HistoryEvent& h) { return h.key == e.key; });
        if (held != events.end()) {
            *held = e;
        } else {
            events.push_back(e);
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const HistoryEvent& a, const HistoryEvent& b) { return a.at < b.at; });
}

void HistoryRange::dropBefore(HistorySeconds from) {
    const auto keep =
        std::lower_bound(points.begin(), points.end(), from,
                         [](const HistoryPoint& p, HistorySeconds t) { return p.at < t; });
    const auto dropped = static_cast<std::size_t>(keep - points.begin());
    if (dropped > 0) {
        // Read before the erase. With offsets 0, 3, 5 and one point dropped, the shift is 3 and
        // the offsets left become 0 and 2.
        const std::uint32_t shift = dropped < points.size()
                                        ? points[dropped].firstValue
                                        : static_cast<std::uint32_t>(values.size());
        points.erase(points.begin(), keep);
        values.erase(values.begin(), values.begin() + shift);
        for (auto& p : points) p.firstValue -= shift;
    }
    std::erase_if(events, [from](const HistoryEvent& e) { return lastMoment(e) < from; });
}

}  // namespace tarnwick
