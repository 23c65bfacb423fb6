#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/sample.h"
#include "core/actions/action_cause.h"
#include "core/actions/action_trace.h"
#include "core/actions/app_remover.h"
#include "core/growth/growth_tracker.h"
#include "core/jobs/job_source.h"
#include "core/ledger/ledger_persistence.h"
#include "core/platform/pid.h"
#include "core/platform/system_log.h"
#include "core/process/process_tools.h"
#include "core/snapshot/engine_snapshot.h"

namespace tarnwick {

// The application's one observable model: the latest snapshot, the last error, the sample
// history, growth readings, the stall-ledger summary and the recent actions. It is also the only
// place through which processes are ended, so every ending is traced and recorded. Main thread
// only; the slow operations do their work on worker threads and publish back here.
class TarnwickStore : public QObject {
    Q_OBJECT
public:
    struct Services {
        ProcessTools tools;
        std::shared_ptr<const ActionTrace> trace;  // none: nothing is traced
        std::shared_ptr<SystemLog> log;
        std::shared_ptr<const Clock> clock;
        Pid selfPid = 0;
        std::filesystem::path ledgerFile;  // empty: the ledger lives in memory only
    };

    static constexpr std::size_t kHistoryLimit = 120;

    explicit TarnwickStore(Services services, QObject* parent = nullptr);
    ~TarnwickStore() override;

    // Published state.
    const std::optional<EngineSnapshot>& snapshot() const { return snapshot_; }
    const std::optional<QString>& error() const { return error_; }
    const std::deque<Sample>& history() const { return history_; }
    std::optional<WallTime> updatedAt() const { return updatedAt_; }
    const std::map<std::string, GrowthReading>& growthReadings() const { return growthReadings_; }
    const LedgerSummary& ledgerSummary() const { return ledgerSummary_; }
    // The ledger's actions, newest first.
    const std::vector<LedgerAction>& activityActions() const { return activityActions_; }
    const std::optional<std::string>& lastEndFailure() const { return lastEndFailure_; }
    const PidSet& hoveredPids() const { return hoveredPids_; }
    void setHoveredPids(PidSet pids);

    // The process tools and own pid the store acts with; the dashboard reads process lists
    // with the same.
    const ProcessTools& processTools() const { return services_.tools; }
    Pid selfPid() const { return services_.selfPid; }

    // Set by the delegate; store operations and views call it to ask for fresh data.
    std::function<void()> requestRefresh;

    // One successful refresh.
    void ingest(const EngineSnapshot& snapshot);
    // One failed refresh: no snapshot, the error's description, and the ledger forgets when the
    // current run of healthy readings began.
    void fail(const QString& description);

    // Summary of the last seven days and the activity list, from the ledger as it is now.
    void updateLedgerSummary(WallTime now);

    // The snapshot's thresholds, else the fixed fallback.
    EngineThresholds thresholds() const;
    // Pids that must never be ended from the user interface: kept browser profiles, pid 1, this
    // application with its ancestors, and non-application service-manager jobs.
    PidSet protectedPids();
    // The pids of the current snapshot's kept browser profiles.
    PidSet keptPids() const;
    // When each pid of the current snapshot started, read as the snapshot was ingested: every
    // operation below signals a pid only while it is still that process.
    const StartTimes& listedStartTimes() const { return listedStarts_; }

    // SIGTERM (SIGKILL with `force`) to an engine action's pids, never to protected pids or to
    // a pid that has ended or been reused since the snapshot listed it; traced and recorded.
    // Returns the pids signalled, in the action's order.
    std::vector<Pid> perform(const EngineAction& action, bool force, const std::string& source,
                             const ActionCause& cause,
                             const std::source_location& where = std::source_location::current());

    struct EndResult {
        std::vector<Pid> ended;
        std::vector<Pid> denied;
    };
    // Processes picked one by one, refusing protected ones and explaining refusals through
    // lastEndFailure.
    EndResult endProcesses(const std::vector<Pid>& pids, const std::string& label, bool force,
                           const ActionCause& cause,
                           const std::source_location& where = std::source_location::current());

    // Freezes and kills a whole application on a worker thread; `completion` runs on the main
    // thread after the ledger and a refresh request. Nothing happens without a snapshot.
    void removeApp(const std::vector<Pid>& pids, const std::string& label, double estimatedMB,
                   const ActionCause& cause,
                   std::function<void(const AppRemover::Result&)> completion,
                   const std::source_location& where = std::source_location::current());

    // Stops one agent session, deepest processes first, on a worker thread. Only for consumers of
    // kind "agent_session" with a root pid, and only while a snapshot is held.
    void stopAgentSession(const EngineConsumer& consumer, const std::string& source,
                          const ActionCause& cause,
                          std::function<void(const std::vector<Pid>&)> completion,
                          const std::source_location& where = std::source_location::current());

    // Stops a background job (and keeps it from starting again with `disable`) on a worker
    // thread, traced; when processes ended and a snapshot is held, records it in the ledger.
    // `completion` runs on the main thread after a refresh request.
    void stopBackgroundJob(std::shared_ptr<JobSource> source, const BackgroundJob& job,
                           bool disable, const ActionCause& cause,
                           std::function<void(const JobActionResult&)> completion,
                           const std::source_location& where = std::source_location::current());

Q_SIGNALS:
    void snapshotChanged();
    void errorChanged();
    void historyChanged();
    void growthReadingsChanged();
    void ledgerChanged();
    void lastEndFailureChanged();
    void hoveredPidsChanged();

private:
    void trace(std::string_view event, const nlohmann::json& details,
               const std::source_location& where) const;
    void recordLedgerAction(const std::string& label, const std::string& source,
                            const std::vector<Pid>& pids, std::int64_t estimatedReclaimMB,
                            const ActionCause& cause);

    Services services_;
    std::optional<EngineSnapshot> snapshot_;
    std::optional<QString> error_;
    std::deque<Sample> history_;
    std::optional<WallTime> updatedAt_;
    std::map<std::string, GrowthReading> growthReadings_;
    LedgerSummary ledgerSummary_;
    std::vector<LedgerAction> activityActions_;
    std::optional<std::string> lastEndFailure_;
    PidSet hoveredPids_;
    StartTimes listedStarts_;
    LedgerPersistence ledger_;
    GrowthTracker growthTracker_;
    // Read from the process table when first needed after an ingest, not at every ingest: only
    // the dashboard's process endings use it, and a ps run every five seconds would be waste.
    std::optional<PidSet> protectedSystemPids_;
};

}  // namespace tarnwick
