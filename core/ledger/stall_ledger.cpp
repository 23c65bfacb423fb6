/*
 * Turns a stream of readings into a history of stalls. ingest() is the state step: a level other
 * than ok opens `active`, a long enough run of ok moves it to `incidents`, and old entries are
 * dropped last. recordAction() and recordOomKills() add to that open incident between readings,
 * while summary() and latestActions() read the result without changing it. An action taken during
 * a stall is held twice, in `actions` and as a copy in the incident, so both copies have to be
 * measured.
 */
#include "ledger/stall_ledger.h"

#include <algorithm>

namespace tarnwick {

namespace {

// Fills in what an action gave back once it is old enough to tell.
void measure(std::vector<LedgerAction>& actions, const LedgerReading& reading,
             SecondsSince2001 now) {
    for (auto& action : actions) {
        // A measured action is never measured again: the first reading at least 10 seconds later
        // decides. Taken at 100 with 9000 MB held, it is skipped at 109; at 110, with 8200 MB
        // held, it gets 800.
        if (action.measuredFreedMB || !(now - action.at >= StallLedger::kMeasureAfterSeconds))
            continue;
        const double freed = action.heldAtActionMB - reading.heldMB();
        // Growth is stored as 0 rather than left empty, so the action counts as measured and later
        // readings do not retry it.
        action.measuredFreedMB = freed > 0 ? freed : 0;
    }
}

// Needs at least one value; summary() checks this before calling. Takes a copy because it sorts.
// An even count averages the middle two: 4, 10, 20, 40 gives 15.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

// Counts from the first action, or from the start when nothing was done: start 100, first action
// 130, end 190 gives 60. An open incident has no recovery time yet.
std::optional<double> StallIncident::recoverySeconds() const {
    if (!end) return std::nullopt;
    return *end - (actions.empty() ? start : actions.front().at);
}

// Actions still too young to be measured add 0, so the sum can rise while the incident is open.
double StallIncident::measuredFreedMB() const {
    double sum = 0;
    for (const auto& action : actions) sum += action.measuredFreedMB.value_or(0);
    return sum;
}

void StallLedger::ingest(StallLevel level, const LedgerReading& reading, WallTime nowTime) {
    const SecondsSince2001 now = secondsSince2001(nowTime);
    measure(actions, reading, now);

    if (!active) {
        if (level != StallLevel::ok) {
            // The opening reading seeds the peaks and the minimum that later readings are compared
            // with.
            active = StallIncident{Uuid::random(),
                                   now,
                                   std::nullopt,
                                   level,
                                   reading.swapPct,
                                   reading.pressureFreePct,
                                   {},
                                   {}};
        }
    } else {
        StallIncident& incident = *active;
        measure(incident.actions, reading, now);
        incident.peakSwapPct = std::max(incident.peakSwapPct, reading.swapPct);
        // The free percentage may be absent from a reading; then the minimum stays as it was, and
        // the first value present becomes the minimum.
        if (reading.pressureFreePct) {
            incident.minimumPressureFreePct =
                incident.minimumPressureFreePct
                    ? std::min(*incident.minimumPressureFreePct, *reading.pressureFreePct)
                    : *reading.pressureFreePct;
        }
        if (level != StallLevel::ok) {
            incident.peakLevel = std::max(incident.peakLevel, level);
            // One reading that is not ok discards the whole healthy run; the next ok starts
            // counting from zero.
            okSince.reset();
        } else if (!okSince) {
            okSince = now;
        } else if (now - *okSince >= kHealthyForSeconds) {
            // The incident ended when health returned, not when that was confirmed.
            incident.end = *okSince;
            // `incident` refers into `active`, so it must be moved out before the reset destroys
            // it.
            incidents.push_back(std::move(incident));
            active.reset();
            okSince.reset();
        }
    }

    // Age counts from the end of the incident, so a long one is not dropped early. An entry
    // exactly 90 days old stays; the open incident is not touched here.
    std::erase_if(incidents, [&](const StallIncident& i) {
        return now - i.end.value_or(i.start) > kKeepSeconds;
    });
    std::erase_if(actions, [&](const LedgerAction& a) { return now - a.at > kKeepSeconds; });
}

// Each kill keeps the `at` it arrives with, and summary() filters on it, so the caller must set it
// first. An empty list changes nothing, not even the healthy run.
void StallLedger::recordOomKills(std::vector<LedgerOomKill> kills, StallLevel level,
                                 const LedgerReading& reading, WallTime nowTime) {
    if (kills.empty()) return;
    const SecondsSince2001 now = secondsSince2001(nowTime);
    // A kill is a stall even when the level reads ok, so ok is raised to warn here.
    const StallLevel opened = std::max(level, StallLevel::warn);
    if (!active) {
        active = StallIncident{Uuid::random(),
                               now,
                               std::nullopt,
                               opened,
                               reading.swapPct,
                               reading.pressureFreePct,
                               {},
                               {}};
    } else {
        active->peakLevel = std::max(active->peakLevel, opened);
    }
    // Memory ran out just now: the healthy run, if one had begun, starts again.
    okSince.reset();
    for (auto& kill : kills) active->oomKills.push_back(std::move(kill));
}

// The returned reference points into `actions`: the next recordAction() or ingest() may invalidate
// it. The memory held now is stored as the baseline that measure() later subtracts from.
const LedgerAction& StallLedger::recordAction(WallTime at, std::string label, std::string source,
                                              std::vector<std::int32_t> pids,
                                              std::int64_t estimatedReclaimMB,
                                              const LedgerReading& reading,
                                              std::optional<ActionCause> cause) {
    actions.push_back(LedgerAction{Uuid::random(), secondsSince2001(at), std::move(label),
                                   std::move(source), std::move(pids), estimatedReclaimMB,
                                   std::nullopt, reading.heldMB(), std::move(cause)});
    if (active) active->actions.push_back(actions.back());
    return actions.back();
}

// An incident belongs to the window by its start alone: one that began before the cutoff is left
// out with its actions and kills, even if it ended later. Actions recorded outside an incident are
// not counted either, though they can appear in `latestActions`.
LedgerSummary StallLedger::summary(WallTime nowTime, int days) const {
    const SecondsSince2001 cutoff = secondsSince2001(nowTime) - static_cast<double>(days) * 86'400;
    std::vector<const StallIncident*> window;
    if (active && active->start >= cutoff) window.push_back(&*active);
    for (const auto& incident : incidents) {
        if (incident.start >= cutoff) window.push_back(&incident);
    }

    LedgerSummary out;
    out.stallsCaught = static_cast<int>(window.size());
    std::vector<double> recoveries;
    for (const StallIncident* incident : window) {
        // The open incident counts as a caught stall but gives no recovery time, so it does not
        // affect the median.
        if (auto seconds = incident->recoverySeconds()) recoveries.push_back(*seconds);
        for (const auto& action : incident->actions) {
            if (!(action.at >= cutoff)) continue;
            ++out.actionsTaken;
            out.measuredFreedMB += action.measuredFreedMB.value_or(0);
        }
        for (const auto& kill : incident->oomKills) {
            if (kill.at >= cutoff) out.oomKills.push_back(kill);
        }
    }
    std::stable_sort(out.oomKills.begin(), out.oomKills.end(),
                     [](const auto& a, const auto& b) { return a.at > b.at; });
    if (!recoveries.empty()) out.medianRecoverySeconds = median(std::move(recoveries));

    std::stable_sort(window.begin(), window.end(),
                     [](const auto* a, const auto* b) { return a->start > b->start; });
    // The counts above cover the whole window; just the five newest incidents are copied out.
    for (std::size_t i = 0; i < window.size() && i < kLatestIncidents; ++i)
        out.latestIncidents.push_back(*window[i]);
    out.latestActions = latestActions();
    return out;
}

std::vector<LedgerAction> StallLedger::latestActions() const {
    // Newest first; of actions recorded at the same moment, the one recorded last comes first.
    std::vector<const LedgerAction*> order;
    order.reserve(actions.size());
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) order.push_back(&*it);
    // Times come from the caller and need not be in order, hence the sort. The reversed walk above
    // and a stable sort together settle ties. Sorting pointers means at most 50 actions are
    // copied.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto* a, const auto* b) { return a->at > b->at; });
    const std::size_t count = std::min(order.size(), kLatestActions);
    std::vector<LedgerAction> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back(*order[i]);
    return out;
}

}  // namespace tarnwick
