// The delegate's notifications: pressure and growth rules, the autopilot's run, and the answers
// that come back from the desktop.
#include <chrono>

#include "app/app_delegate.h"
#include "app/settings/settings_keys.h"
#include "core/policy/stale_guard.h"

namespace tarnwick {

namespace {

double secondsSince1970(WallTime t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

WallTime after(WallTime t, double seconds) {
    return t +
           std::chrono::duration_cast<WallClock::duration>(std::chrono::duration<double>(seconds));
}

// Growth notifications delivered from one snapshot at most.
constexpr std::size_t kLeakNoticesPerRefresh = 3;

bool isInteger(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return true;
        default:
            return false;
    }
}

// The start times a notification carried for its action's pids; an entry that is not a pid with
// a whole number is left out (and its pid is then never signalled).
StartTimes carriedStarts(const QVariantMap& info) {
    StartTimes out;
    const QVariant starts = info.value(notice::kStarts);
    if (starts.typeId() != QMetaType::QVariantMap) return out;
    const QVariantMap map = starts.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        bool pidOk = false;
        const qlonglong number = it.key().toLongLong(&pidOk);
        const auto pid = pidOk ? pidFromNumber(number) : std::nullopt;
        if (!pid || !isInteger(it.value())) continue;
        out.emplace(*pid, static_cast<StartTime>(it.value().toULongLong()));
    }
    return out;
}

// The action a notification carried, when its information holds all of label, pids and reclaim
// with the right types, with the start times its pids had when it was posted.
std::optional<OfferedAction> carriedAction(const QVariantMap& info) {
    const QVariant label = info.value(notice::kLabel);
    const QVariant pids = info.value(notice::kPids);
    const QVariant reclaim = info.value(notice::kReclaimMB);
    if (label.typeId() != QMetaType::QString || pids.typeId() != QMetaType::QVariantList ||
        !isInteger(reclaim)) {
        return std::nullopt;
    }
    std::vector<std::int64_t> numbers;
    for (const QVariant& p : pids.toList()) {
        if (!isInteger(p)) return std::nullopt;
        numbers.push_back(p.toLongLong());
    }
    EngineAction action;
    action.label = label.toString().toStdString();
    action.pids = pidsFromNumbers(numbers);
    action.reclaim_mb = reclaim.toLongLong();
    const QVariant kind = info.value(notice::kKind);
    if (kind.typeId() == QMetaType::QString) action.kind = kind.toString().toStdString();
    return OfferedAction{action, carriedStarts(info)};
}

}  // namespace

void AppDelegate::deliver(const QString& title, const QString& body,
                          const std::optional<OfferedAction>& offer,
                          const std::optional<QList<NotificationButton>>& buttons,
                          const QVariantMap& extra) {
    notificationCenter_->deliver(title, body, offer, buttons, extra);
}

void AppDelegate::evaluateNotifications(const EngineSnapshot& s) {
    const WallTime now = services_.clock->now();
    const auto notice = pressure_.evaluate(s, settings_->notificationsEnabled(),
                                           settings_->criticalNotificationsOnly(), now);
    if (!notice) return;
    std::optional<OfferedAction> offer;
    if (notice->action) offer = OfferedAction::from(*notice->action, s);
    notificationCenter_->deliver(
        notice->title, notice->body, offer, std::nullopt, {},
        s.advice.level == "Critical" ? NotificationUrgency::critical : NotificationUrgency::normal);
    pressure_.lastNotificationAt = now;
    defaults_->setDate(keys::lastTarnwickNotificationAt, now);
}

void AppDelegate::evaluateLeakNotifications(const EngineSnapshot& s) {
    if (!settings_->notificationsEnabled()) return;
    const WallTime now = services_.clock->now();
    // A few per refresh: the others are not marked as notified, so they follow on later
    // refreshes instead of flooding the desktop from one snapshot.
    std::size_t delivered = 0;
    for (const auto& n :
         leakNotices(s, store_->growthReadings(), lastLeakNotificationAtByID_, now)) {
        if (delivered++ == kLeakNoticesPerRefresh) break;
        deliver(n.title, n.body, std::nullopt, std::nullopt, {});
        lastLeakNotificationAtByID_[n.id] = now;
    }
    defaults_->setDateMap(keys::lastLeakNotificationAtByID, lastLeakNotificationAtByID_);
}

void AppDelegate::runAutopilot(const EngineSnapshot& s) {
    QPointer<AppDelegate> self(this);
    AutopilotRunner::Effects effects;
    effects.close = [self](const OfferedAction& offer,
                           std::function<void(const std::vector<Pid>&)> done) {
        if (!self) return;
        self->runner_->perform(
            offer.action, false,
            {"autopilot", ActionCause::autopilot(frontmostAppIdentifier()), offer.starts},
            std::move(done));
    };
    effects.deliver =
        [self](const QString& title, const QString& body, const std::optional<OfferedAction>& offer,
               const std::optional<QList<NotificationButton>>& buttons, const QVariantMap& extra) {
            if (self) self->deliver(title, body, offer, buttons, extra);
        };
    autopilot_->run(s, services_.clock->now(), effects);
}

void AppDelegate::onNotificationResponse(const NotificationResponse& response) {
    if (services_.trace) {
        services_.trace->record("notification_response",
                                {{"action", response.actionIdentifier.toStdString()},
                                 {"title", response.title.toStdString()},
                                 {"postedAt", secondsSince1970(response.postedAt)}});
    }
    const QString& id = response.actionIdentifier;
    if (id == notice::kAutopilotNotNow) {
        const QVariant key = response.userInfo.value(notice::kAutopilotKey);
        if (key.typeId() == QMetaType::QString) {
            autopilot_->snooze(key.toString().toStdString(),
                               after(services_.clock->now(), AutopilotRunner::kSnoozeSeconds));
        }
    } else if (id == notice::kFree || id == notice::kAutopilotClose) {
        freeFromNotification(response);
    } else if (id == QLatin1String(Notifier::kDefaultAction) || id == notice::kOpenDashboard) {
        openDashboard();
    }
}

void AppDelegate::freeFromNotification(const NotificationResponse& response) {
    const auto saved = carriedAction(response.userInfo);
    if (!saved) return;
    QPointer<AppDelegate> self(this);
    // Nothing is signalled on what the notification remembers: a fresh run of the engine must
    // still offer those processes. When no run can start now (the engine hangs in every run
    // slot), the dashboard opens instead, so the press is never lost without a trace.
    const bool started = engine_->fetchSnapshot(
        settings_->keptProfileNames(), tabSweeperEnabled(), this,
        [self, saved = *saved, response](const EngineOutcome& outcome) {
            if (!self) return;
            const auto* fresh = std::get_if<EngineSnapshot>(&outcome);
            if (!fresh) return;
            self->store_->ingest(*fresh);
            self->evaluateLeakNotifications(*fresh);
            std::vector<std::vector<Pid>> current;
            for (const auto& a : fresh->advice.actions) {
                if (a.endsProcesses()) current.push_back(a.pids);
            }
            const WallTime now = self->services_.clock->now();
            const auto toSignal = StaleGuard::pidsToSignal(
                saved.action.pids, secondsSince1970(response.postedAt), secondsSince1970(now),
                current, StaleGuard::kMaxAgeSeconds);
            if (toSignal.empty()) {
                self->openDashboard();
                self->refresh();
                return;
            }
            EngineAction action = saved.action;
            action.pids = toSignal;
            // Each pid is signalled only while it is the process the notification was about:
            // the start times it was posted with travel down to the signal.
            self->runner_->perform(
                action, false,
                {"notification",
                 ActionCause::notification(response.actionIdentifier.toStdString(),
                                           frontmostAppIdentifier()),
                 saved.starts},
                [self](const std::vector<Pid>&) {
                    if (self) self->refresh();
                });
        });
    if (!started) openDashboard();
}

}  // namespace tarnwick
