/*
 * Decides which notifications a snapshot earns and words them, leaving delivery to the caller.
 * Pressure is judged against the level remembered from the previous call, so evaluating changes
 * state even when it returns nothing. Growth keeps no state here: readings are matched to the
 * snapshot's visible groups and filtered by the times passed in. For both, the caller must record
 * when it delivered, or the repeat interval and the cool-down have nothing to count from.
 */
#include "app/notifications/notification_rules.h"

#include <QCoreApplication>

#include "core/dashboard/memory_map.h"

namespace tarnwick {

namespace {

int rank(const std::string& level) {
    if (level == "Critical") return 2;
    if (level == "Warn") return 1;
    return 0;
}

}  // namespace

std::optional<PressureRule::Notice> PressureRule::evaluate(const EngineSnapshot& s,
                                                           bool notificationsEnabled,
                                                           bool criticalOnly, WallTime now) {
    const std::string& level = s.advice.level;
    // An unknown level leaves previousLevel alone, so Warn, something unknown, then Warn again is
    // not a fresh rise.
    if (level != "Ok" && level != "Warn" && level != "Critical") return std::nullopt;
    // The level is remembered even when silenced: Warn under criticalOnly is stored, and a later
    // Critical still counts as a rise.
    if (level == "Ok" || !notificationsEnabled || (criticalOnly && level != "Critical")) {
        previousLevel = level;
        return std::nullopt;
    }
    const int current = rank(level);
    const int previous = rank(previousLevel);
    // Worked out before previousLevel is overwritten. A Warn last announced 900 seconds ago
    // repeats, at 899 it does not, and Critical falling to Warn never does.
    const bool repeat =
        level == previousLevel && lastNotificationAt &&
        std::chrono::duration<double>(now - *lastNotificationAt).count() >= kRepeatSeconds;
    previousLevel = level;
    if (current <= previous && !repeat) return std::nullopt;

    Notice notice;
    notice.title = QString::fromStdString(s.advice.headline);
    for (const auto& a : s.advice.actions) {
        if (a.endsProcesses()) {
            notice.action = a;
            break;
        }
    }
    notice.body =
        notice.action
            ? QString::fromStdString(notice.action->label) +
                  QCoreApplication::translate("NotificationRules", ", estimated to free ~%1 MB.")
                      .arg(notice.action->reclaim_mb)
            : QCoreApplication::translate("NotificationRules",
                                          "Open Pellmark to review the recovery steps.");
    return notice;
}

std::vector<LeakNotice> leakNotices(const EngineSnapshot& s,
                                    const std::map<std::string, GrowthReading>& readings,
                                    const std::map<std::string, WallTime>& lastNotifiedAt,
                                    WallTime now) {
    std::map<std::string, std::string> names;
    const auto groups =
        MemoryMap::visibleConsumers(s.consumers.value_or(std::vector<EngineConsumer>{}), true, {});
    for (const auto& g : groups) names.emplace(g.id, g.displayName);  // the first one wins

    std::vector<LeakNotice> out;
    // Notices come out in the map's key order, which decides who goes first when the caller stops
    // after a few.
    for (const auto& [id, reading] : readings) {
        const auto name = names.find(reading.id);
        if (name == names.end()) continue;
        if (!GrowthTracker::shouldNotify(reading.id, now, lastNotifiedAt, kLeakCooldownSeconds))
            continue;
        out.push_back({reading.id, QString::fromStdString(name->second + " keeps growing"),
                       QString::fromStdString(GrowthTracker::describe(reading))});
    }
    return out;
}

}  // namespace tarnwick
