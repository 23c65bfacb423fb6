#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/notifier.h"
#include "app/settings/app_settings.h"
#include "app/settings/user_defaults.h"
#include "core/platform/pid.h"
#include "core/snapshot/engine_snapshot.h"

namespace tarnwick {

// Carries out the autopilot's decisions on each snapshot and keeps its bookkeeping (when each
// pid set was last acted on, "Not now" snoozes, the global pause) in the user defaults, written
// whole after every change.
class AutopilotRunner {
public:
    // What the autopilot may do; both are the delegate's, so the action runner and the
    // notification rules stay in one place. Actions carry their pids as the snapshot listed them.
    struct Effects {
        // Ends an action's processes without force; `done` gets the pids signalled.
        std::function<void(const OfferedAction&, std::function<void(const std::vector<Pid>&)> done)>
            close;
        // Delivers a notification (title, body, attached action, buttons, extra information).
        std::function<void(const QString&, const QString&, const std::optional<OfferedAction>&,
                           const std::optional<QList<NotificationButton>>&, const QVariantMap&)>
            deliver;
    };

    static constexpr double kPauseSeconds = 3600;
    static constexpr double kSnoozeSeconds = 3600;

    AutopilotRunner(UserDefaults& defaults, const AppSettings& settings);

    // Decides on `snapshot`'s actions and carries the decisions out; a close is remembered (and
    // told) once it ended something.
    void run(const EngineSnapshot& snapshot, WallTime now, const Effects& effects);

    std::optional<WallTime> pausedUntil() const { return pausedUntil_; }
    // Sets (or with nothing, clears) the pause and persists it.
    void setPause(std::optional<WallTime> until);
    // "Not now" on a question: no question or close for `key` until `until`.
    void snooze(const std::string& key, WallTime until);

    const std::map<std::string, WallTime>& lastByPidSet() const { return lastByPidSet_; }
    const std::map<std::string, WallTime>& snoozedUntilByPidSet() const { return snoozedUntil_; }

private:
    void rememberActed(const std::string& key, WallTime now);

    UserDefaults& defaults_;
    const AppSettings& settings_;
    std::map<std::string, WallTime> lastByPidSet_;
    std::map<std::string, WallTime> snoozedUntil_;
    std::optional<WallTime> pausedUntil_;
};

}  // namespace tarnwick
