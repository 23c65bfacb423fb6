#pragma once

// The texts of the memory page's stall ledger section.

#include <optional>
#include <string>

#include "ledger/ledger_types.h"

namespace tarnwick::LedgerTexts {

inline constexpr const char* kHeading = "Last 7 days";
inline constexpr const char* kEmpty =
    "No stalls recorded yet. Pellmark logs each one and what it took to recover.";

// Below a minute the whole seconds ("59 sec"), from a minute on the whole minutes ("2 min").
std::string duration(double seconds);
// Megabytes as gigabytes with one decimal: "1.5 GB".
std::string freedGB(double megabytes);
// "In progress" while no recovery is known, else its duration.
std::string medianRecovery(const std::optional<double>& seconds);
// "Open" while the incident lasts, else its recovery's duration.
std::string recovery(const StallIncident& incident);
// "42% swap".
std::string peakSwap(double percent);
// The labels of the incident's actions joined with ", ", or "No action taken".
std::string closedText(const StallIncident& incident);

}  // namespace tarnwick::LedgerTexts
