#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// How tight memory is, as the ledger, the autopilot and the tab machinery see it.
// Ordered: ok < warn < critical. Stored as "Ok", "Warn", "Critical".
enum class StallLevel { ok = 0, warn = 1, critical = 2 };

// The engine's level text: "Critical" and "Warn" map to themselves, anything else is ok.
StallLevel stallLevelFromEngine(std::string_view level);

// The stored form: exactly "Ok", "Warn" or "Critical".
std::string_view storedName(StallLevel level);

// Reads the stored form; anything but the three exact words is not a level.
std::optional<StallLevel> parseStoredStallLevel(std::string_view text);

}  // namespace tarnwick
