#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "actions/action_cause.h"
#include "common/stall_level.h"
#include "common/uuid.h"

namespace tarnwick {

// Ledger dates are kept as the ledger file stores them: seconds (with fraction) since
// 2001-01-01 00:00:00 UTC. Plain doubles keep any stored value exact and its arithmetic defined,
// however far from today a damaged or foreign file puts it.
using SecondsSince2001 = double;

// One observation of memory, taken from a snapshot.
struct LedgerReading {
    double ramUsedMB = 0;
    double swapUsedMB = 0;
    double swapPct = 0;
    std::optional<double> pressureFreePct;

    // RAM plus swap in use.
    double heldMB() const { return ramUsedMB + swapUsedMB; }
    friend bool operator==(const LedgerReading&, const LedgerReading&) = default;
};

// One action taken on processes.
struct LedgerAction {
    Uuid id;
    SecondsSince2001 at = 0;
    std::string label;
    std::string source;  // "dashboard", "menu", "notification" or "autopilot"
    std::vector<std::int32_t> pids;
    std::int64_t estimatedReclaimMB = 0;
    std::optional<double> measuredFreedMB;  // filled in once the memory given back is known
    double heldAtActionMB = 0;
    std::optional<ActionCause> cause;

    friend bool operator==(const LedgerAction&, const LedgerAction&) = default;
};

// A process (or a group of them) the system ended for want of memory.
struct LedgerOomKill {
    SecondsSince2001 at = 0;
    std::string name;      // the consumer's name as Pellmark showed it, else the system's
    double sizeMB = 0;     // what it held; 0 when not known
    std::string source;    // "kernel", "systemd-oomd" or "snapshot" (gone while the counter rose)
    bool certain = false;  // false: only probably ended by the system
    std::vector<std::int32_t> pids;

    friend bool operator==(const LedgerOomKill&, const LedgerOomKill&) = default;
};

// One stall: from the first reading that was not ok until health returned.
struct StallIncident {
    Uuid id;
    SecondsSince2001 start = 0;
    std::optional<SecondsSince2001> end;  // absent while open
    StallLevel peakLevel = StallLevel::warn;
    double peakSwapPct = 0;
    std::optional<double> minimumPressureFreePct;
    std::vector<LedgerAction> actions;    // taken while open, oldest first
    std::vector<LedgerOomKill> oomKills;  // ended by the system while open, oldest first

    // From the first action (or the start) to the end; absent while open.
    std::optional<double> recoverySeconds() const;
    // The actions' measured frees, absent counting as 0.
    double measuredFreedMB() const;

    friend bool operator==(const StallIncident&, const StallIncident&) = default;
};

// What the dashboard shows of the last days.
struct LedgerSummary {
    int stallsCaught = 0;
    int actionsTaken = 0;
    double measuredFreedMB = 0;
    std::optional<double> medianRecoverySeconds;
    std::vector<StallIncident> latestIncidents;  // at most 5, newest start first
    std::vector<LedgerAction> latestActions;     // at most 50, newest first
    std::vector<LedgerOomKill> oomKills;         // ended by the system in the window, newest first

    friend bool operator==(const LedgerSummary&, const LedgerSummary&) = default;
};

}  // namespace tarnwick
