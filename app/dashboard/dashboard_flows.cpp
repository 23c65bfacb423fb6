#include "app/dashboard/dashboard_flows.h"

#include <QPointer>
#include <QTimer>

#include "app/platform/locator.h"
#include "app/tarnwick_store.h"
#include "core/actions/ending_texts.h"
#include "core/dashboard/action_wording.h"
#include "core/dashboard/process_end_request.h"
#include "core/dashboard/size_format.h"

namespace tarnwick {

namespace {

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

}  // namespace

DashboardFlows::DashboardFlows(TarnwickStore& store, Confirm confirm, RowCause rowCause,
                               std::shared_ptr<Locator> locator, QObject* parent)
    : QObject(parent),
      store_(store),
      confirm_(std::move(confirm)),
      rowCause_(std::move(rowCause)),
      locator_(std::move(locator)) {}

void DashboardFlows::setResult(const std::string& text) {
    lastResult_ = QString::fromStdString(text);
    Q_EMIT lastResultChanged(*lastResult_);
}

void DashboardFlows::refreshSoon() {
    QPointer<DashboardFlows> self(this);
    QTimer::singleShot(kRefreshDelayMs, this, [self] {
        if (self && self->store_.requestRefresh) self->store_.requestRefresh();
    });
}

void DashboardFlows::closeAction(const EngineAction& action) {
    if (!confirm_) return;
    QPointer<DashboardFlows> self(this);
    confirm_(DashboardConfirm::closeAction, closeConfirmTitle(action), closeConfirmMessage(action),
             [self, action](int choice, const ActionCause& cause) {
                 if (!self) return;
                 const bool force = choice == 1;
                 // The target is looked up in the snapshot the user confirmed against.
                 const auto& snapshot = self->store_.snapshot();
                 const auto consumers = snapshot && snapshot->consumers
                                            ? *snapshot->consumers
                                            : std::vector<EngineConsumer>{};
                 const std::string target =
                     ActionCopy(action, tarnwick::target(action, consumers)).title;
                 const auto signalled = self->store_.perform(action, force, "dashboard", cause);
                 self->setResult(
                     EndingTexts::closeStatus(target, signalled.size(), action.pids.size(), force));
                 self->refreshSoon();
             });
}

void DashboardFlows::endProcess(const ProcessRow& row, const std::string& app) {
    endRows({row}, app);
}

void DashboardFlows::endAll(const std::vector<ProcessRow>& rows, const std::string& app) {
    endRows(rows, app);
}

void DashboardFlows::endRows(const std::vector<ProcessRow>& rows, const std::string& app) {
    if (!confirm_ || rows.empty()) return;
    const ProcessEndRequest request{rows, app, false};
    QPointer<DashboardFlows> self(this);
    confirm_(DashboardConfirm::endProcess, request.title(),
             EndingTexts::endProcessMessage(rows.size(), app),
             [self, rows, app](int choice, const ActionCause& cause) {
                 if (!self) return;
                 const auto result = self->store_.endProcesses(
                     pidsOf(rows), EndingTexts::endProcessLabel(rows, app), choice == 1, cause);
                 self->setResult(EndingTexts::endProcessStatus(
                     rows, result.ended, result.denied.size(), app, self->store_.lastEndFailure()));
                 self->refreshSoon();
             });
}

void DashboardFlows::endTabs(const std::vector<ProcessRow>& rows, const std::string& app) {
    if (!confirm_ || rows.empty()) return;
    const ProcessEndRequest request{rows, app, true};
    QPointer<DashboardFlows> self(this);
    confirm_(DashboardConfirm::endTabs, request.title(),
             EndingTexts::endTabsMessage(fmtMB(residentMB(rows)), rows.size(), app),
             [self, rows, app](int choice, const ActionCause& cause) {
                 if (!self) return;
                 const auto result = self->store_.endProcesses(
                     pidsOf(rows), EndingTexts::endTabsLabel(app, rows.size()), choice == 1, cause);
                 self->setResult(EndingTexts::endTabsStatus(result.ended.size(), app,
                                                            self->store_.lastEndFailure()));
                 self->refreshSoon();
             });
}

void DashboardFlows::remove(const ConsumerGroup& group) {
    if (!confirm_ || group.kind == ConsumerKind::keptProfile) return;
    const std::string name = group.displayName;
    QPointer<DashboardFlows> self(this);
    confirm_(DashboardConfirm::removeApp, EndingTexts::removeAppTitle(name),
             EndingTexts::removeAppMessage(group.pids.size(), name, fmtMB(group.mb)),
             [self, group, name](int, const ActionCause& cause) {
                 if (!self) return;
                 self->store_.removeApp(
                     group.pids, name, group.mb, cause,
                     [self, name](const AppRemover::Result& result) {
                         if (self) self->setResult(EndingTexts::removeAppStatus(name, result));
                     });
             });
}

void DashboardFlows::stop(const EngineConsumer& session) {
    QPointer<DashboardFlows> self(this);
    const std::string name = session.name;
    auto run = [self, session, name](const ActionCause& cause) {
        if (!self) return;
        self->store_.stopAgentSession(
            session, "dashboard", cause, [self, name](const std::vector<Pid>& ended) {
                if (self) self->setResult(EndingTexts::stopSessionStatus(name, ended.size()));
            });
    };
    if (session.isBusyAgentSession()) {
        if (!confirm_) return;
        confirm_(DashboardConfirm::stopSession, EndingTexts::stopSessionTitle(name),
                 std::string(EndingTexts::kStopSessionMessage),
                 [run](int, const ActionCause& cause) { run(cause); });
        return;
    }
    if (rowCause_) run(rowCause_("Stop"));
}

void DashboardFlows::locate(const std::vector<std::int32_t>& pids) {
    if (locator_) locator_->open(pids);
}

}  // namespace tarnwick
