/*
 * Turns a snapshot's eligible actions into questions or closes. The policy decides from the mode,
 * the stall level and three pieces of memory: when a pid set was last acted on, its snooze and the
 * global pause. These are loaded once at construction and then changed in memory and in the
 * defaults together, so decisions survive a restart. Pid-set keys tie a decision to its action,
 * and a question carries its key in the notification.
 */
#include "app/autopilot_runner.h"

#include <QCoreApplication>

#include "app/qt_text.h"

#include "app/notifications/notification_center.h"
#include "app/settings/settings_keys.h"
#include "core/autopilot/autopilot_policy.h"
#include "core/common/stall_level.h"
#include "core/dashboard/action_wording.h"
#include "core/dashboard/size_format.h"

namespace tarnwick {

// Both references are kept, so the defaults and settings must outlive the runner.
AutopilotRunner::AutopilotRunner(UserDefaults& defaults, const AppSettings& settings)
    : defaults_(defaults),
      settings_(settings),
      lastByPidSet_(defaults.dateMap(keys::autopilotLastByPidSet)),
      snoozedUntil_(defaults.dateMap(keys::autopilotSnoozedUntilByPidSet)),
      pausedUntil_(defaults.dateValue(keys::autopilotPausedUntil)) {}

void AutopilotRunner::run(const EngineSnapshot& snapshot, WallTime now, const Effects& effects) {
    const auto eligible = AutopilotPolicy::eligibleActions(snapshot.advice);
    std::map<std::string, EngineAction> byKey;
    // Two actions on the same pids share a key, and the earlier one in the eligible list is
    // carried out.
    for (const auto& a : eligible)
        byKey.emplace(AutopilotPolicy::pidSetKey(a.pids), a);  // first wins
    const auto decisions = AutopilotPolicy::decide(
        settings_.autopilotMode(), stallLevelFromEngine(snapshot.advice.level),
        AutopilotPolicy::candidates(eligible), lastByPidSet_, snoozedUntil_, pausedUntil_, now);

    for (const auto& decision : decisions) {
        const auto found = byKey.find(decision.key);
        if (found == byKey.end()) continue;
        const EngineAction& action = found->second;
        const OfferedAction offer = OfferedAction::from(action, snapshot);
        const QString size = qs(fmtMB(static_cast<double>(action.reclaim_mb)));
        if (decision.kind == AutopilotPolicy::Decision::Kind::ask) {
            // Skipped before it is remembered, so the question can still come up once
            // notifications are on again.
            if (!settings_.notificationsEnabled()) continue;
            // A question counts as acted on when it is put, whatever the answer.
            rememberActed(decision.key, now);
            effects.deliver(
                // Worded as the dashboard's close confirmation: the label may already begin
                // with "Close".
                qs(closeConfirmTitle(action)),
                QCoreApplication::translate("AutopilotRunner", "Frees about ") + size +
                    QCoreApplication::translate("AutopilotRunner",
                                                ". Nothing closes unless you tap Close."),
                offer,
                QList<NotificationButton>{
                    {notice::kAutopilotClose,
                     QCoreApplication::translate("AutopilotRunner", "Close")},
                    {notice::kAutopilotNotNow,
                     QCoreApplication::translate("AutopilotRunner", "Not now")}},
                QVariantMap{{notice::kAutopilotKey, qs(decision.key)}});
        } else {
            // The result may arrive after run() has returned, so deliver is copied out of effects,
            // and the runner must still exist then.
            effects.close(offer, [this, key = decision.key, now, label = qs(action.label), size,
                                  deliver = effects.deliver](const std::vector<Pid>& signalled) {
                if (signalled.empty()) return;  // nothing ended: the key may be tried again
                // The time stored is that of the run that decided, not of the moment the processes
                // were signalled.
                rememberActed(key, now);
                if (settings_.notificationsEnabled() && deliver) {
                    deliver(
                        QCoreApplication::translate("AutopilotRunner", "Autopilot closed ") + label,
                        QCoreApplication::translate("AutopilotRunner", "Freed about ") + size +
                            QLatin1Char('.'),
                        std::nullopt, QList<NotificationButton>{}, {});
                }
            });
        }
    }
}

void AutopilotRunner::setPause(std::optional<WallTime> until) {
    pausedUntil_ = until;
    if (until) {
        defaults_.setDate(keys::autopilotPausedUntil, *until);
    } else {
        // Removing the entry makes the next start load no pause.
        defaults_.remove(keys::autopilotPausedUntil);
    }
}

void AutopilotRunner::snooze(const std::string& key, WallTime until) {
    // A new snooze replaces an earlier one for the same key, even if it ends sooner.
    snoozedUntil_[key] = until;
    defaults_.setDateMap(keys::autopilotSnoozedUntilByPidSet, snoozedUntil_);
}

// The next run() passes this map to the policy, along with the snoozes.
void AutopilotRunner::rememberActed(const std::string& key, WallTime now) {
    lastByPidSet_[key] = now;
    defaults_.setDateMap(keys::autopilotLastByPidSet, lastByPidSet_);
}

}  // namespace tarnwick
