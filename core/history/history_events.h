#pragma once

#include <map>
#include <string>
#include <vector>

#include "growth/growth_tracker.h"
#include "history/history_types.h"
#include "ledger/stall_ledger.h"

namespace tarnwick {

// The ledger's stalls and actions from `since` on, as the history marks them: a stall under its
// incident's id with its peak level, an action under its own id with what it gave back.
std::vector<HistoryEvent> ledgerEvents(const StallLedger& ledger, HistorySeconds since);

// A growth reading as a leak warning of the group `name`, first seen at `at`.
HistoryEvent leakEvent(const GrowthReading& reading, const std::string& name, HistorySeconds at);

// A notification as it was delivered.
HistoryEvent notificationEvent(const std::string& title, const std::string& body,
                               HistorySeconds at);

// Remembers what was last written of each event, so that an event is written when it is new or
// has changed, and only then.
class HistoryEventChanges {
public:
    // The events of `current` that differ from what was last written; they count as written.
    std::vector<HistoryEvent> changed(const std::vector<HistoryEvent>& current);
    // Forgets everything, so that the next call writes every event again (a new file).
    void forget() { written_.clear(); }

private:
    std::map<std::string, HistoryEvent> written_;
};

}  // namespace tarnwick
