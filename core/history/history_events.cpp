/*
 * Turns ledger incidents, actions, growth readings and notifications into history events, then
 * picks out the ones that need writing. Each builder gives its event a key, and the change tracker
 * matches events between calls by that key alone. A known key whose event compares unequal counts
 * as changed.
 */
#include "history/history_events.h"

#include <algorithm>
#include <cmath>

#include "common/reference_date.h"

namespace tarnwick {

namespace {

// A time that is not finite becomes 0. The clamp comes before the cast because converting a double
// outside the integer's range is undefined; floor takes -0.5 to -1.
HistorySeconds unixSeconds(SecondsSince2001 t) {
    if (!std::isfinite(t)) return 0;
    return static_cast<HistorySeconds>(
        std::floor(std::clamp(t + kSecondsFrom1970To2001, -1e15, 1e15)));
}

HistoryEvent stallEvent(const StallIncident& incident) {
    HistoryEvent e;
    e.key = incident.id.toString();
    e.kind = HistoryEventKind::stall;
    e.at = unixSeconds(incident.start);
    if (incident.end) e.endAt = unixSeconds(*incident.end);
    e.label = std::string(storedName(incident.peakLevel));
    return e;
}

HistoryEvent actionEvent(const LedgerAction& action) {
    HistoryEvent e;
    e.key = action.id.toString();
    e.kind = HistoryEventKind::action;
    e.at = unixSeconds(action.at);
    e.label = action.label;
    e.mb = action.measuredFreedMB;
    return e;
}

}  // namespace

std::vector<HistoryEvent> ledgerEvents(const StallLedger& ledger, HistorySeconds since) {
    std::vector<HistoryEvent> out;
    auto addStall = [&](const StallIncident& incident) {
        HistoryEvent e = stallEvent(incident);
        // A stall is kept by its end, not its start: with `since` 1000, one from 900 to 1000 stays
        // and one from 900 to 999 goes. One without an end passes.
        if (e.endAt.value_or(since) >= since) out.push_back(std::move(e));
    };
    for (const auto& incident : ledger.incidents) addStall(incident);
    if (ledger.active) addStall(*ledger.active);
    for (const auto& action : ledger.actions) {
        HistoryEvent e = actionEvent(action);
        if (e.at >= since) out.push_back(std::move(e));
    }
    return out;
}

HistoryEvent leakEvent(const GrowthReading& reading, const std::string& name, HistorySeconds at) {
    HistoryEvent e;
    // The time is part of the key, so a later warning for the same group is an event of its own.
    e.key = "leak|" + reading.id + "|" + std::to_string(at);
    e.kind = HistoryEventKind::leak;
    e.at = at;
    e.label = name + " " + GrowthTracker::describe(reading);
    e.groupKey = reading.id;
    e.mb = reading.deltaMB;
    return e;
}

HistoryEvent notificationEvent(const std::string& title, const std::string& body,
                               HistorySeconds at) {
    HistoryEvent e;
    e.key = "notification|" + std::to_string(at) + "|" + title + "|" + body;
    e.kind = HistoryEventKind::notification;
    e.at = at;
    e.label = body.empty() ? title : title + ": " + body;
    return e;
}

std::vector<HistoryEvent> HistoryEventChanges::changed(const std::vector<HistoryEvent>& current) {
    std::vector<HistoryEvent> out;
    std::map<std::string, HistoryEvent> now;
    for (const auto& e : current) {
        // Compares with the previous call's events, not with `now`; of a key that occurs twice in
        // `current`, the last event is remembered.
        const auto held = written_.find(e.key);
        if (held == written_.end() || !(held->second == e)) out.push_back(e);
        now.insert_or_assign(e.key, e);
    }
    // What has left the stretch is never asked about again.
    written_ = std::move(now);
    return out;
}

}  // namespace tarnwick
