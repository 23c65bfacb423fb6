#pragma once

#include <optional>

#include "common/reference_date.h"
#include "common/stall_level.h"

namespace tarnwick {

// What the next refresh asks of the engine: the system's figures alone (memory, swap, pressure,
// load: what the tray icon shows and the level is judged from), or the full inventory with the
// consumers and the action plan.
enum class RefreshScope { systemOnly, full };

// What the choice depends on, read by the delegate at each refresh.
struct CadenceInputs {
    WallTime now;
    // The level of the last snapshot taken in (ok before the first).
    StallLevel level = StallLevel::ok;
    // A window of the application or the tray menu is open: someone may be looking.
    bool somethingOpen = false;
    // When the last full inventory was started; none before the first.
    std::optional<WallTime> lastFullAt;
    // The memory pressure trigger fired for this refresh.
    bool pressureTriggered = false;
    // The growth watch reports a group growing now and wants its samples at the full rate.
    bool growthWatching = false;
};

// While memory is calm and nobody is looking, the five-second refresh needs only the system's
// figures; the consumers are taken at most every kFullInventorySeconds then, and at once when
// anything could use them: the level is above ok, the pressure trigger fired, a window or the
// menu is open, or the growth watch follows a growing group. The autopilot needs no input of its
// own: it acts only above ok, where every refresh is full already.
class RefreshCadence {
public:
    static constexpr double kFullInventorySeconds = 60;

    explicit RefreshCadence(double fullInventorySeconds = kFullInventorySeconds)
        : fullInventorySeconds_(fullInventorySeconds) {}

    RefreshScope next(const CadenceInputs& in) const;
    // A system-only snapshot must be followed by a full one at once, and not be shown itself,
    // when its level left ok (notifications and the autopilot need the consumers and actions of
    // this moment) or the kernel's out-of-memory counter rose (what was ended is told from the
    // consumers that vanished).
    static bool escalates(StallLevel level, bool oomKillsRose) {
        return level != StallLevel::ok || oomKillsRose;
    }

    double fullInventorySeconds() const { return fullInventorySeconds_; }

private:
    double fullInventorySeconds_;
};

}  // namespace tarnwick
