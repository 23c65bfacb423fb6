#pragma once

#include <string>
#include <vector>

#include "common/reference_date.h"
#include "ledger/ledger_types.h"

namespace tarnwick {

// The history of memory stalls and of the actions taken during them. A plain value: the caller
// passes the time of every change, and LedgerPersistence keeps it on disk.
struct StallLedger {
    std::vector<StallIncident> incidents;  // closed, oldest first
    std::optional<StallIncident> active;
    std::vector<LedgerAction> actions;  // every recorded action, oldest first
    std::optional<SecondsSince2001>
        okSince;  // start of the current healthy run while an incident is open

    // An action is measured once it is this old.
    static constexpr double kMeasureAfterSeconds = 10;
    // An incident closes after this long of continuous ok readings.
    static constexpr double kHealthyForSeconds = 60;
    // Closed incidents and actions are kept this long.
    static constexpr double kKeepSeconds = 90 * 86'400;
    static constexpr std::size_t kLatestActions = 50;
    static constexpr std::size_t kLatestIncidents = 5;

    // One refresh: measures actions, opens, tracks or closes the incident, drops what is too old.
    void ingest(StallLevel level, const LedgerReading& reading, WallTime now);
    // Records an action (also in the open incident, if any) and returns it.
    const LedgerAction& recordAction(WallTime at, std::string label, std::string source,
                                     std::vector<std::int32_t> pids,
                                     std::int64_t estimatedReclaimMB, const LedgerReading& reading,
                                     std::optional<ActionCause> cause);
    // Processes the system ended for want of memory: kept in the open incident, which is opened
    // (at `level`, at least Warn) when none is.
    void recordOomKills(std::vector<LedgerOomKill> kills, StallLevel level,
                        const LedgerReading& reading, WallTime now);
    // A failed refresh: the healthy run is broken.
    void markUnknown() { okSince.reset(); }

    // The incidents that started in the last `days` days and what was done about them.
    LedgerSummary summary(WallTime now, int days) const;
    // All actions, newest first, at most 50.
    std::vector<LedgerAction> latestActions() const;

    friend bool operator==(const StallLedger&, const StallLedger&) = default;
};

}  // namespace tarnwick
