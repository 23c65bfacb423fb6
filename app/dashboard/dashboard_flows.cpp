/*
 * Carries a dashboard button press through to its result: ask for confirmation, hand the action to
 * the runner, then publish a status text. Names and process identities are fixed when the button
 * is pressed, so a newer snapshot arriving while the question is open does not change the target.
 * Both the question and the runner answer through callbacks, which hold copies of their data and a
 * QPointer to this object, and do nothing once it is gone. Closing an offer and ending processes
 * or tabs also schedule a refresh of the store.
 */
#include "app/dashboard/dashboard_flows.h"

#include <QPointer>
#include <QTimer>

#include "app/actions/action_runner.h"
#include "app/platform/locator.h"
#include "app/tarnwick_store.h"
#include "core/actions/ending_texts.h"
#include "core/dashboard/action_wording.h"
#include "core/dashboard/process_end_request.h"
#include "core/dashboard/size_format.h"

namespace tarnwick {

namespace {

// Passed to the runner with each action, next to its cause and the process identities.
constexpr const char* kSource = "dashboard";

std::vector<Pid> pidsOf(const std::vector<ProcessRow>& rows) {
    std::vector<Pid> out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.push_back(r.pid);
    return out;
}

double residentMB(const std::vector<ProcessRow>& rows) {
    double mb = 0;
    for (const auto& r : rows) mb += r.rssMB;
    return mb;
}

// The identities of `pids` among those a row was drawn with: nothing else is ever signalled.
StartTimes startsOf(const StartTimes& shown, const std::vector<Pid>& pids) {
    // Asked for pids 11 and 12 when the row was drawn with 10 and 11, this returns the entry for
    // 11 alone. A missing pid raises no error, and callers still pass their full pid list beside
    // this map.
    StartTimes out;
    for (auto pid : pids) {
        if (auto it = shown.find(pid); it != shown.end()) out.insert(*it);
    }
    return out;
}

}  // namespace

DashboardFlows::DashboardFlows(TarnwickStore& store, ActionRunner& runner, Confirm confirm,
                               RowCause rowCause, std::shared_ptr<Locator> locator, QObject* parent)
    : QObject(parent),
      store_(store),
      runner_(runner),
      confirm_(std::move(confirm)),
      rowCause_(std::move(rowCause)),
      locator_(std::move(locator)) {}

// The signal goes out even when the text equals the last one, so repeating an action announces its
// result again.
void DashboardFlows::setResult(const std::string& text) {
    lastResult_ = QString::fromStdString(text);
    Q_EMIT lastResultChanged(*lastResult_);
}

// Each call starts its own single-shot timer; calls close together are not merged. The store's
// requestRefresh may be unset, so it is tested when the timer fires.
void DashboardFlows::refreshSoon() {
    QPointer<DashboardFlows> self(this);
    QTimer::singleShot(kRefreshDelayMs, this, [self] {
        if (self && self->store_.requestRefresh) self->store_.requestRefresh();
    });
}

void DashboardFlows::closeAction(const OfferedAction& offer) {
    // The target is named from the snapshot the button was drawn with.
    const auto& snapshot = store_.snapshot();
    const auto consumers =
        snapshot && snapshot->consumers ? *snapshot->consumers : std::vector<EngineConsumer>{};
    // Worked out before the question is asked, so the status shown afterwards names what the
    // person saw, even if the snapshot has been replaced by then.
    const std::string target =
        ActionCopy(offer.action, tarnwick::target(offer.action, consumers)).title;
    QPointer<DashboardFlows> self(this);
    confirm_(DashboardConfirm::closeAction, closeConfirmTitle(offer.action),
             closeConfirmMessage(offer.action),
             [self, offer, target](int choice, const ActionCause& cause) {
                 if (!self) return;
                 // Choice 1 means force; another value still goes ahead, without force. Confirm
                 // must therefore not call back at all when the person cancels. The same holds in
                 // the flows below.
                 const bool force = choice == 1;
                 self->runner_.perform(offer.action, force, {kSource, cause, offer.starts},
                                       [self, target, force, count = offer.action.pids.size()](
                                           const std::vector<Pid>& signalled) {
                                           if (!self) return;
                                           // Gets both the number signalled and the number asked
                                           // for, so the text can tell a partial close from a full
                                           // one.
                                           self->setResult(EndingTexts::closeStatus(
                                               target, signalled.size(), count, force));
                                           self->refreshSoon();
                                       });
             });
}

void DashboardFlows::endProcesses(const std::vector<ProcessRow>& rows, const std::string& app,
                                  const StartTimes& starts) {
    // With no rows there is nothing to ask about, so no question appears.
    if (rows.empty()) return;
    const ProcessEndRequest request{rows, app, false};
    QPointer<DashboardFlows> self(this);
    // The arguments are references that may be gone by the time the answer comes, so the callback
    // copies them. The identities are cut down to these rows at that same moment, before the
    // question is shown.
    confirm_(DashboardConfirm::endProcess, request.title(),
             EndingTexts::endProcessMessage(rows.size(), app),
             [self, rows, app, starts = startsOf(starts, pidsOf(rows))](int choice,
                                                                        const ActionCause& cause) {
                 if (!self) return;
                 self->runner_.endProcesses(
                     pidsOf(rows), EndingTexts::endProcessLabel(rows, app), choice == 1,
                     {kSource, cause, starts},
                     [self, rows, app](const ProcessEnder::EndOutcome& outcome) {
                         if (!self) return;
                         // A process that had already gone is what the person asked for: it
                         // counts as ended, though it was never signalled (the trace and the
                         // ledger keep the difference).
                         auto ended = outcome.ended;
                         // With two processes ended and one already gone, the status is built from
                         // three pids. Denied ones are passed as a separate count.
                         ended.insert(ended.end(), outcome.gone.begin(), outcome.gone.end());
                         self->setResult(EndingTexts::endProcessStatus(
                             rows, ended, outcome.denied.size(), app, outcome.failure));
                         self->refreshSoon();
                     });
             });
}

void DashboardFlows::endTabs(const std::vector<ProcessRow>& tabs, const std::string& app,
                             const StartTimes& starts) {
    // Works like endProcesses(), with the request marked as tabs and the question giving their
    // summed resident memory.
    if (tabs.empty()) return;
    const ProcessEndRequest request{tabs, app, true};
    QPointer<DashboardFlows> self(this);
    confirm_(DashboardConfirm::endTabs, request.title(),
             EndingTexts::endTabsMessage(fmtMB(residentMB(tabs)), tabs.size(), app),
             [self, tabs, app, starts = startsOf(starts, pidsOf(tabs))](int choice,
                                                                        const ActionCause& cause) {
                 if (!self) return;
                 self->runner_.endProcesses(
                     pidsOf(tabs), EndingTexts::endTabsLabel(app, tabs.size()), choice == 1,
                     {kSource, cause, starts},
                     [self, app](const ProcessEnder::EndOutcome& outcome) {
                         if (!self) return;
                         // The tab status needs a number and not the pids: two ended and one
                         // already gone count as three.
                         self->setResult(EndingTexts::endTabsStatus(
                             outcome.ended.size() + outcome.gone.size(), app, outcome.failure));
                         self->refreshSoon();
                     });
             });
}

void DashboardFlows::remove(const ConsumerGroup& group, const StartTimes& starts) {
    // Kept profiles cannot be removed here: the call ends without a question or a status.
    if (group.kind == ConsumerKind::keptProfile) return;
    const std::string name = group.displayName;
    QPointer<DashboardFlows> self(this);
    confirm_(
        DashboardConfirm::removeApp, EndingTexts::removeAppTitle(name),
        EndingTexts::removeAppMessage(group.pids.size(), name, fmtMB(group.mb)),
        [self, group, name, starts = startsOf(starts, group.pids)](int, const ActionCause& cause) {
            // The choice is not looked at, as there is no forced variant: being called back is
            // itself the go-ahead.
            if (!self) return;
            self->runner_.removeApp(
                group.pids, name, group.mb, {kSource, cause, starts},
                [self, name](const AppRemover::Result& result) {
                    if (self) self->setResult(EndingTexts::removeAppStatus(name, result));
                });
        });
}

void DashboardFlows::stop(const EngineConsumer& session, const StartTimes& starts) {
    QPointer<DashboardFlows> self(this);
    const std::string name = session.name;
    // Shared by the two paths below, which differ in where the cause comes from: the confirmation
    // for a busy session, rowCause_ for the rest. It holds copies, because the confirmed path may
    // run after stop() has returned.
    auto run = [self, session, name,
                starts = startsOf(starts, session.pids)](const ActionCause& cause) {
        if (!self) return;
        self->runner_.stopAgentSession(
            session, {kSource, cause, starts}, [self, name](const std::vector<Pid>& ended) {
                if (self) self->setResult(EndingTexts::stopSessionStatus(name, ended.size()));
            });
    };
    if (session.isBusyAgentSession()) {
        confirm_(DashboardConfirm::stopSession, EndingTexts::stopSessionTitle(name),
                 std::string(EndingTexts::kStopSessionMessage),
                 [run](int, const ActionCause& cause) { run(cause); });
        return;
    }
    // A session that is not busy is stopped without a question. If rowCause_ is unset there is no
    // cause to record, and nothing is stopped.
    if (rowCause_) run(rowCause_("Stop"));
}

void DashboardFlows::locate(const std::vector<Pid>& pids) {
    // The locator is optional; without one the request is dropped silently.
    if (locator_) locator_->open(pids);
}

}  // namespace tarnwick
