#include "app/tarnwick_store.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

#include "core/actions/ending_texts.h"
#include "core/actions/process_ender.h"
#include "core/actions/session_stopper.h"
#include "core/dashboard/memory_map.h"
#include "core/process/process_tree.h"

namespace tarnwick {

namespace {

constexpr double kGrowthWindowSeconds = 1800;
constexpr double kGrowthMinSpanSeconds = 300;
constexpr double kGrowthMinDeltaMB = 500;
constexpr double kGrowthMinR2 = 0.6;
constexpr int kSummaryDays = 7;

LedgerReading readingOf(const EngineSnapshot& s) {
    LedgerReading r;
    r.ramUsedMB = s.ram_used_mb;
    r.swapUsedMB = s.swap_used_mb;
    r.swapPct = s.swap_pct;
    if (s.pressure_free_pct) r.pressureFreePct = static_cast<double>(*s.pressure_free_pct);
    return r;
}

std::vector<LedgerAction> newestFirst(std::vector<LedgerAction> actions) {
    std::stable_sort(actions.begin(), actions.end(),
                     [](const LedgerAction& a, const LedgerAction& b) { return a.at > b.at; });
    return actions;
}

nlohmann::json pidArray(const std::vector<Pid>& pids) {
    nlohmann::json out = nlohmann::json::array();
    for (Pid p : pids) out.push_back(p);
    return out;
}

// Every pid the snapshot names: its consumers' and its actions'.
std::vector<Pid> snapshotPids(const EngineSnapshot& snapshot) {
    std::vector<Pid> pids;
    if (snapshot.consumers) {
        for (const auto& c : *snapshot.consumers) {
            pids.insert(pids.end(), c.pids.begin(), c.pids.end());
            if (c.root_pid) pids.push_back(*c.root_pid);
        }
    }
    for (const auto& a : snapshot.advice.actions)
        pids.insert(pids.end(), a.pids.begin(), a.pids.end());
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    return pids;
}

// Runs `work` on the main thread unless `store` is gone by then.
void onMainThread(QPointer<TarnwickStore> store, std::function<void(TarnwickStore&)> work) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [store, work = std::move(work)] {
            if (store) work(*store);
        },
        Qt::QueuedConnection);
}

}  // namespace

TarnwickStore::TarnwickStore(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      ledger_(services_.ledgerFile, *services_.log),
      growthTracker_(kGrowthWindowSeconds, kGrowthMinSpanSeconds, kGrowthMinDeltaMB, kGrowthMinR2) {
    const WallTime now = services_.clock->now();
    ledgerSummary_ = ledger_.value().summary(now, kSummaryDays);
    activityActions_ = newestFirst(ledger_.value().actions);
}

TarnwickStore::~TarnwickStore() = default;

void TarnwickStore::setHoveredPids(PidSet pids) {
    if (pids == hoveredPids_) return;
    hoveredPids_ = std::move(pids);
    Q_EMIT hoveredPidsChanged();
}

void TarnwickStore::ingest(const EngineSnapshot& snapshot) {
    snapshot_ = snapshot;
    protectedSystemPids_.reset();
    listedStarts_ = services_.tools.signals->startTimes(snapshotPids(snapshot));
    const bool hadError = error_.has_value();
    error_.reset();
    const WallTime now = services_.clock->now();
    updatedAt_ = now;
    Q_EMIT snapshotChanged();
    if (hadError) Q_EMIT errorChanged();

    // One value per consumer group; a later group with the same id replaces an earlier one.
    std::map<std::string, double> values;
    const auto groups = MemoryMap::visibleConsumers(
        snapshot.consumers.value_or(std::vector<EngineConsumer>{}), /*showAll=*/true, {});
    for (const auto& g : groups) values[g.id] = g.mb;
    growthTracker_.record(values, now);
    growthReadings_.clear();
    for (auto& r : growthTracker_.growing(now)) growthReadings_.emplace(r.id, std::move(r));
    Q_EMIT growthReadingsChanged();

    ledger_.ingest(snapshot.advice.level, readingOf(snapshot), now);
    updateLedgerSummary(now);

    history_.push_back(Sample::from(snapshot, now));
    while (history_.size() > kHistoryLimit) history_.pop_front();
    Q_EMIT historyChanged();
}

void TarnwickStore::fail(const QString& description) {
    snapshot_.reset();
    error_ = description;
    ledger_.markUnknown();
    Q_EMIT snapshotChanged();
    Q_EMIT errorChanged();
}

void TarnwickStore::updateLedgerSummary(WallTime now) {
    ledgerSummary_ = ledger_.value().summary(now, kSummaryDays);
    activityActions_ = newestFirst(ledger_.value().actions);
    Q_EMIT ledgerChanged();
}

EngineThresholds TarnwickStore::thresholds() const {
    if (snapshot_ && snapshot_->thresholds) return *snapshot_->thresholds;
    return EngineThresholds::fallback();
}

PidSet TarnwickStore::keptPids() const {
    PidSet kept;
    if (!snapshot_ || !snapshot_->consumers) return kept;
    for (const auto& c : *snapshot_->consumers) {
        if (c.kind == ConsumerKind::keptProfile) kept.insert(c.pids.begin(), c.pids.end());
    }
    return kept;
}

PidSet TarnwickStore::protectedPids() {
    if (!protectedSystemPids_) {
        protectedSystemPids_ =
            ProcessTree::systemProtectedPids(*services_.tools.commands, services_.selfPid);
    }
    PidSet out = keptPids();
    out.insert(protectedSystemPids_->begin(), protectedSystemPids_->end());
    return out;
}

std::vector<Pid> TarnwickStore::perform(const EngineAction& action, bool force,
                                        const std::string& source, const ActionCause& cause,
                                        const std::source_location& where) {
    if (!action.endsProcesses() || !snapshot_) return {};
    // Whoever asks (the dashboard, the menu, a notification or the autopilot), this application,
    // its ancestors, init, service-manager jobs and kept profiles are never signalled.
    const auto outcome = ProcessEnder::signalAction(*services_.tools.signals, action.pids, force,
                                                    protectedPids(), listedStarts_);
    const auto& signalled = outcome.signalled;
    trace("end",
          {{"path", "perform"},
           {"source", source},
           {"label", action.label},
           {"force", force},
           {"requested", pidArray(action.pids)},
           {"signaled", pidArray(signalled)},
           {"gone", pidArray(outcome.gone)}},
          where);
    if (!signalled.empty())
        recordLedgerAction(action.label, source, signalled, action.reclaim_mb, cause);
    return signalled;
}

TarnwickStore::EndResult TarnwickStore::endProcesses(const std::vector<Pid>& pids,
                                                     const std::string& label, bool force,
                                                     const ActionCause& cause,
                                                     const std::source_location& where) {
    if (!snapshot_) return {{}, pids};
    const PidSet protectedSet = protectedPids();
    lastEndFailure_.reset();
    auto outcome = ProcessEnder::endEach(*services_.tools.signals, pids, label, force, protectedSet,
                                         listedStarts_);
    lastEndFailure_ = outcome.failure;
    Q_EMIT lastEndFailureChanged();
    trace("end",
          {{"path", "endProcesses"},
           {"source", "dashboard"},
           {"label", label},
           {"force", force},
           {"requested", pidArray(pids)},
           {"signaled", pidArray(outcome.ended)},
           {"denied", pidArray(outcome.denied)},
           {"gone", pidArray(outcome.gone)}},
          where);
    if (!outcome.ended.empty()) recordLedgerAction(label, "dashboard", outcome.ended, 0, cause);
    // A process that had already gone is what the user asked for: it is reported as ended,
    // though it was never signalled (the trace and the ledger keep the difference).
    auto ended = outcome.ended;
    ended.insert(ended.end(), outcome.gone.begin(), outcome.gone.end());
    return {std::move(ended), std::move(outcome.denied)};
}

void TarnwickStore::removeApp(const std::vector<Pid>& pids, const std::string& label,
                              double estimatedMB, const ActionCause& cause,
                              std::function<void(const AppRemover::Result&)> completion,
                              const std::source_location& where) {
    if (!snapshot_) return;
    const PidSet kept = keptPids();
    QPointer<TarnwickStore> guard(this);
    QThreadPool::globalInstance()->start(
        [guard, tools = services_.tools, trace = services_.trace, selfPid = services_.selfPid, pids,
         kept, label, listed = listedStarts_, estimatedMB, cause,
         completion = std::move(completion), caller = CallSite::from(where)]() mutable {
            auto result = AppRemover::remove(tools, pids, listed, kept, selfPid);
            if (trace) {
                nlohmann::json bootout = nlohmann::json::array();
                for (const auto& l : result.bootedOut) bootout.push_back(l);
                trace->record("end",
                              {{"path", "removeApp"},
                               {"source", "dashboard"},
                               {"label", label},
                               {"force", true},
                               {"requested", pidArray(pids)},
                               {"signaled", pidArray(result.ended)},
                               {"skipped", pidArray(result.skipped)},
                               {"gone", pidArray(result.gone)},
                               {"bootout", bootout}},
                              caller);
            }
            onMainThread(guard, [result = std::move(result), label, estimatedMB, cause,
                                 completion = std::move(completion)](TarnwickStore& store) {
                if (!result.ended.empty()) {
                    store.recordLedgerAction(EndingTexts::removeAppLedgerLabel(label), "dashboard",
                                             result.ended, static_cast<std::int64_t>(estimatedMB),
                                             cause);
                }
                if (store.requestRefresh) store.requestRefresh();
                if (completion) completion(result);
            });
        });
}

void TarnwickStore::stopAgentSession(const EngineConsumer& consumer, const std::string& source,
                                     const ActionCause& cause,
                                     std::function<void(const std::vector<Pid>&)> completion,
                                     const std::source_location& where) {
    if (consumer.kind != ConsumerKind::agentSession || !consumer.root_pid || !snapshot_) return;
    const PidSet kept = keptPids();
    QPointer<TarnwickStore> guard(this);
    QThreadPool::globalInstance()->start(
        [guard, tools = services_.tools, trace = services_.trace, selfPid = services_.selfPid,
         consumer, kept, source, listed = listedStarts_, cause, completion = std::move(completion),
         caller = CallSite::from(where)]() mutable {
            const std::string label = EndingTexts::stopSessionLabel(consumer.name);
            auto ended = SessionStopper::stop(tools, consumer.pids, *consumer.root_pid, selfPid,
                                              listed, kept);
            if (trace) {
                trace->record("end",
                              {{"path", "stopAgentSession"},
                               {"source", source},
                               {"label", label},
                               {"requested", pidArray(consumer.pids)},
                               {"signaled", pidArray(ended)}},
                              caller);
            }
            onMainThread(guard, [ended = std::move(ended), label, source, mb = consumer.mb, cause,
                                 completion = std::move(completion)](TarnwickStore& store) {
                if (!ended.empty()) {
                    store.recordLedgerAction(label, source, ended, static_cast<std::int64_t>(mb),
                                             cause);
                }
                if (store.requestRefresh) store.requestRefresh();
                if (completion) completion(ended);
            });
        });
}

void TarnwickStore::stopBackgroundJob(std::shared_ptr<JobSource> source, const BackgroundJob& job,
                                      bool disable, const ActionCause& cause,
                                      std::function<void(const JobActionResult&)> completion,
                                      const std::source_location& where) {
    const PidSet kept = keptPids();
    QPointer<TarnwickStore> guard(this);
    QThreadPool::globalInstance()->start(
        [guard, source = std::move(source), trace = services_.trace, job, disable, kept, cause,
         completion = std::move(completion), caller = CallSite::from(where)]() mutable {
            JobActionResult result = source->stop(job, disable, kept);
            if (trace) {
                trace->record("end",
                              {{"path", "stopBackgroundJob"},
                               {"source", "dashboard"},
                               {"label", job.definition.label},
                               {"force", true},
                               {"scope", std::string(storedText(job.definition.scope))},
                               {"disable", disable},
                               {"requested", pidArray(job.tree)},
                               {"signaled", pidArray(result.ended)},
                               {"error", result.error.value_or("")}},
                              caller);
            }
            onMainThread(guard, [result = std::move(result), job, cause,
                                 completion = std::move(completion)](TarnwickStore& store) {
                if (!result.ended.empty() && store.snapshot_) {
                    store.recordLedgerAction("Stop background job " + job.definition.label,
                                             "dashboard", result.ended,
                                             static_cast<std::int64_t>(job.footprintMB), cause);
                }
                if (store.requestRefresh) store.requestRefresh();
                if (completion) completion(result);
            });
        });
}

void TarnwickStore::trace(std::string_view event, const nlohmann::json& details,
                          const std::source_location& where) const {
    if (services_.trace) services_.trace->record(event, details, CallSite::from(where));
}

void TarnwickStore::recordLedgerAction(const std::string& label, const std::string& source,
                                       const std::vector<Pid>& pids,
                                       std::int64_t estimatedReclaimMB, const ActionCause& cause) {
    // The reading before the action: the snapshot the action was chosen from.
    const LedgerReading reading = snapshot_ ? readingOf(*snapshot_) : LedgerReading{};
    const WallTime now = services_.clock->now();
    ledger_.recordAction(now, label, source, pids, estimatedReclaimMB, reading, cause);
    updateLedgerSummary(now);
}

}  // namespace tarnwick
