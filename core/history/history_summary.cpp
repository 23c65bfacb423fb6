/*
 * Puts a stretch of recorded history into words: a summary of the whole span and a line for a
 * single moment. The summary finds the first and last row inside the span and hands their indexes
 * to the memory and growth sentences, which look at nothing in between. Stalls and event counts
 * come from the range's events instead, measured against the same start and the current time. The
 * helpers return finished sentences, and the summary joins them.
 */
#include "history/history_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "dashboard/size_format.h"

namespace tarnwick {

namespace {

// Growth below this is no news.
constexpr double kNoticeableGrowthMB = 100;

std::string spanWords(HistorySpan span) {
    switch (span) {
        case HistorySpan::hour:
            return "the last hour";
        case HistorySpan::day:
            return "the last 24 hours";
        case HistorySpan::month:
            return "the last 30 days";
    }
    return "the last hour";
}

// The singular is written out with a capital because the result opens a sentence.
std::string counted(std::size_t n, const char* one, const char* many) {
    if (n == 1) return std::string("One ") + one;
    return std::to_string(n) + " " + many;
}

std::string capitalized(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// Both forms begin with a word of two letters and a space. stallSentence cuts off exactly those
// three characters, so a change of wording here must be matched there.
std::string whenText(HistorySeconds at, HistorySeconds now, const HistoryClock& clock) {
    if (clock.sameDay(at, now)) return "at " + clock.time(at);
    return "on " + clock.day(at) + " at " + clock.time(at);
}

// The first and last value of every group in [first, end), absent counting as nothing.
struct Change {
    double startMB = 0;
    double endMB = 0;
};

std::string memorySentence(const HistoryRange& r, std::size_t first, std::size_t last,
                           HistorySpan span) {
    const std::string over = "Over " + spanWords(span) + " memory use ";
    const std::string from = fmtMB(r.points[first].ramUsedMB);
    const std::string to = fmtMB(r.points[last].ramUsedMB);
    if (first == last) return over + "was " + from + ".";
    // Compares the formatted texts, not the numbers, so a change too small to show does not read
    // as a rise from a figure to the same figure.
    if (from == to) return over + "stayed at about " + from + ".";
    const bool rose = r.points[last].ramUsedMB > r.points[first].ramUsedMB;
    return over + (rose ? "rose" : "fell") + " from " + from + " to " + to + ".";
}

// A group missing from one of the two rows counts as 0 there, so one that appears with 500 MB has
// grown by 500. When both indexes are the same row, both passes fill startMB and endMB stays 0, so
// the row's groups show no growth.
std::string growthSentence(const HistoryRange& r, std::size_t first, std::size_t last) {
    std::map<std::uint32_t, Change> changes;
    for (std::size_t side : {first, last}) {
        const auto [begin, end] = r.valuesOf(side);
        for (const HistoryValue* v = begin; v != end; ++v) {
            if (r.groups[v->group].isOther()) continue;
            (side == first ? changes[v->group].startMB : changes[v->group].endMB) = v->mb;
        }
    }
    const std::pair<const std::uint32_t, Change>* best = nullptr;
    for (const auto& entry : changes) {
        const double growth = entry.second.endMB - entry.second.startMB;
        if (growth < kNoticeableGrowthMB) continue;
        // Equal growth is settled by name, so the sentence does not depend on group numbering.
        if (!best || growth > best->second.endMB - best->second.startMB ||
            (growth == best->second.endMB - best->second.startMB &&
             r.groups[entry.first].name < r.groups[best->first].name)) {
            best = &entry;
        }
    }
    if (!best) return "Nothing grew by more than " + fmtMB(kNoticeableGrowthMB) + ".";
    return r.groups[best->first].name + " grew most, by " +
           fmtMB(best->second.endMB - best->second.startMB) + ".";
}

std::string stallSentence(const HistoryRange& r, HistorySeconds from, HistorySeconds now,
                          const HistoryClock& clock) {
    std::vector<const HistoryEvent*> stalls;
    for (const auto& e : r.events) {
        // Any overlap with the span counts, so a stall that began before `from` is included if it
        // ended at or after it. One without an end is treated as lasting until `now`.
        if (e.kind == HistoryEventKind::stall && e.at <= now && e.endAt.value_or(now) >= from)
            stalls.push_back(&e);
    }
    if (stalls.empty()) return "No stalls.";
    // The whole stall is measured, including any part before the span. Of equally long stalls, the
    // first in the list is named.
    auto length = [now](const HistoryEvent* e) { return e->endAt.value_or(now) - e->at; };
    const HistoryEvent* longest = *std::max_element(
        stalls.begin(), stalls.end(),
        [&](const HistoryEvent* a, const HistoryEvent* b) { return length(a) < length(b); });
    const std::string when = whenText(longest->at, now, clock);
    // Dropping the leading "at " or "on " turns "at 14:05" into "since 14:05".
    const std::string how = longest->endAt
                                ? durationWords(static_cast<double>(length(longest))) + ", " + when
                                : "still going, since " + when.substr(3);
    if (stalls.size() == 1) return "One stall, " + how + ".";
    return std::to_string(stalls.size()) + " stalls; the longest, " + how + ".";
}

// Unlike stalls, these events count by their start time alone. Each sentence carries its own
// leading space, so the result can be appended directly and is empty when there is nothing to
// tell.
std::string eventCounts(const HistoryRange& r, HistorySeconds from, HistorySeconds now) {
    std::size_t actions = 0, kills = 0;
    for (const auto& e : r.events) {
        if (e.at < from || e.at > now) continue;
        if (e.kind == HistoryEventKind::action) ++actions;
        if (e.kind == HistoryEventKind::oomKill) ++kills;
    }
    std::string out;
    if (actions > 0)
        out += " " + counted(actions, "action was", "actions were") + " taken to free memory.";
    if (kills > 0)
        out += " " + counted(kills, "program was", "programs were") +
               " ended by the system for want of memory.";
    return out;
}

}  // namespace

HistorySeconds historySpanSeconds(HistorySpan span) {
    switch (span) {
        case HistorySpan::hour:
            return 3600;
        case HistorySpan::day:
            return 24 * 3600;
        case HistorySpan::month:
            return 30 * 24 * 3600;
    }
    return 3600;
}

std::string durationWords(double seconds) {
    if (!std::isfinite(seconds) || seconds < 60) return "under a minute";
    const double minutes = seconds / 60;
    if (minutes < 89.5) {
        const long whole = std::lround(minutes);
        return whole == 1 ? "1 minute" : std::to_string(whole) + " minutes";
    }
    const double hours = minutes / 60;
    if (hours < 47.75) {
        const double halves = std::round(hours * 2) / 2;
        char text[32];
        if (halves == 1) {
            return "1 hour";
        } else if (halves == std::floor(halves)) {
            std::snprintf(text, sizeof text, "%.0f hours", halves);
        } else {
            std::snprintf(text, sizeof text, "%.1f hours", halves);
        }
        return text;
    }
    return std::to_string(std::lround(hours / 24)) + " days";
}

// An index past the end gives an empty text. Swap and compressed memory are mentioned only when
// above zero.
std::string historyMomentText(const HistoryRange& r, std::size_t index, std::size_t groups,
                              const std::string& highlighted) {
    if (index >= r.points.size()) return {};
    const HistoryPoint& p = r.points[index];
    std::string out = "Used " + fmtMB(p.ramUsedMB) + " of " + fmtMB(p.ramTotalMB);
    if (p.swapUsedMB > 0) out += " \u00B7 on disk " + fmtMB(p.swapUsedMB);
    if (p.compressedMB > 0) out += " \u00B7 compressed " + fmtMB(p.compressedMB);
    const auto [begin, end] = r.valuesOf(index);
    std::vector<const HistoryValue*> named;
    const HistoryValue* other = nullptr;
    for (const HistoryValue* v = begin; v != end; ++v) {
        if (r.groups[v->group].isOther()) {
            other = v;
        } else {
            named.push_back(v);
        }
    }
    std::stable_sort(named.begin(), named.end(),
                     [](const HistoryValue* a, const HistoryValue* b) { return a->mb > b->mb; });
    for (std::size_t i = 0; i < named.size(); ++i) {
        const auto& g = r.groups[named[i]->group];
        // Skips rather than stops, so a highlighted group is named even when it ranks below the
        // limit: with `groups` 3 and the fifth highlighted, the first three and the fifth appear.
        if (i >= groups && g.key != highlighted) continue;
        out += " \u00B7 " + g.name + " " + fmtMB(named[i]->mb);
    }
    // Everything else comes last whatever its size, and does not count towards the limit.
    if (other) out += " \u00B7 " + r.groups[other->group].name + " " + fmtMB(other->mb);
    return out;
}

std::string historySummary(const HistoryRange& r, HistorySpan span, HistorySeconds now,
                           const HistoryClock& clock) {
    const HistorySeconds from = now - historySpanSeconds(span);
    std::optional<std::size_t> first, last;
    // The range may reach beyond the span, so rows outside it are passed over. The points must be
    // in time order for `first` and `last` to be the earliest and latest.
    for (std::size_t i = 0; i < r.points.size(); ++i) {
        if (r.points[i].at < from || r.points[i].at > now) continue;
        if (!first) first = i;
        last = i;
    }
    // Without a row in the span this is the whole answer; stalls and actions are then not
    // mentioned.
    if (!first) return capitalized("no memory history was recorded in " + spanWords(span) + ".");
    return memorySentence(r, *first, *last, span) + " " + growthSentence(r, *first, *last) + " " +
           stallSentence(r, from, now, clock) + eventCounts(r, from, now);
}

}  // namespace tarnwick
