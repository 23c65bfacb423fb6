// The delegate's out-of-memory kills: noticed between two refreshes, looked up off the main
// thread, then told in one notification and kept in the stall ledger.
#include <QCoreApplication>
#include <QPointer>
#include <chrono>

#include "app/app_delegate.h"
#include "app/notifications/oom_notice.h"

namespace tarnwick {

namespace {

double unixSeconds(WallTime t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// The journal is asked from a little before the last refresh: its clock and ours differ by the
// time a line takes to be written.
constexpr double kJournalSlackSeconds = 5;

}  // namespace

void AppDelegate::watchOomKills(const EngineSnapshot& before, const EngineSnapshot& after) {
    const bool rose = before.oom_kills && after.oom_kills && *after.oom_kills > *before.oom_kills;
    // systemd-oomd's kills do not count in the kernel's counter: a consumer that vanished is
    // looked up in the journal too, when there is one.
    const bool vanished =
        !rose && services_.oom.journal && !vanishedConsumers(before, after).empty();
    if (!rose && !vanished) return;
    const double since =
        unixSeconds(oomBaselineAt_.value_or(services_.clock->now())) - kJournalSlackSeconds;
    QPointer<AppDelegate> self(this);
    oomSearches_.start([self, sources = services_.oom, before, after, rose, since] {
        auto finding = findEnded(sources, before, after, rose, since);
        if (!finding) return;
        QMetaObject::invokeMethod(qApp, [self, finding = std::move(*finding), before]() mutable {
            if (self) self->reportOomKills(std::move(finding), before);
        });
    });
}

void AppDelegate::reportOomKills(OomFinding finding, const EngineSnapshot& before) {
    const OomNotice told = OomNotice::from(finding, before);
    log(QStringLiteral("[tarnwick] ") + told.title + QStringLiteral(": ") + told.body);
    const double at = secondsSince2001(services_.clock->now());
    for (auto& kill : finding.ended) kill.at = at;
    store_->recordOomKills(std::move(finding.ended), before);
    // Memory running out is as serious as it gets: "critical only" still shows it.
    if (!settings_->notificationsEnabled()) return;
    notificationCenter_->deliver(
        told.title, told.body, std::nullopt,
        QList<NotificationButton>{{notice::kOpenDashboard, tr("Open Dashboard")}}, {},
        NotificationUrgency::critical);
}

}  // namespace tarnwick
