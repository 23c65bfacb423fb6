#pragma once

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/common/reference_date.h"
#include "core/growth/growth_tracker.h"
#include "core/snapshot/engine_snapshot.h"

namespace tarnwick {

// When memory pressure is announced: a rise to Warn or Critical at once, a level that stays high
// at most every 15 minutes, a fall never.
struct PressureRule {
    static constexpr double kRepeatSeconds = 900;

    std::string previousLevel = "Ok";            // this run only; "Ok" at start
    std::optional<WallTime> lastNotificationAt;  // persisted by the caller

    struct Notice {
        QString title;
        QString body;
        std::optional<EngineAction> action;  // the first action that ends processes
    };

    // Follows the level and says whether to notify now. The caller delivers the notice and then
    // records `now` as lastNotificationAt.
    std::optional<Notice> evaluate(const EngineSnapshot& snapshot, bool notificationsEnabled,
                                   bool criticalOnly, WallTime now);
};

// One growth announcement: a group of the snapshot that keeps growing.
struct LeakNotice {
    std::string id;
    QString title;
    QString body;
};

// The groups to announce now: growing, named in the snapshot, and past their 30-minute cool-down
// in `lastNotifiedAt` (which the caller updates with `now` for each one announced).
std::vector<LeakNotice> leakNotices(const EngineSnapshot& snapshot,
                                    const std::map<std::string, GrowthReading>& readings,
                                    const std::map<std::string, WallTime>& lastNotifiedAt,
                                    WallTime now);

inline constexpr double kLeakCooldownSeconds = 1800;

}  // namespace tarnwick
