#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/sample.h"
#include "core/actions/action_cause.h"
#include "core/growth/growth_tracker.h"
#include "core/ledger/ledger_persistence.h"
#include "core/platform/pid.h"
#include "core/platform/signal_sender.h"
#include "core/platform/system_log.h"
#include "core/snapshot/engine_snapshot.h"

namespace tarnwick {

// The application's one observable model: the latest snapshot, the last error, the sample
// history, growth readings, the stall-ledger summary and the recent actions. Endings are the
// action runner's; what they ended is recorded here. Main thread only.
class TarnwickStore : public QObject {
    Q_OBJECT
public:
    struct Services {
        // Reads start times when a snapshot document does not carry them (an older engine).
        std::shared_ptr<SignalSender> signals;
        std::shared_ptr<SystemLog> log;
        std::shared_ptr<const Clock> clock;
        std::filesystem::path ledgerFile;  // empty: the ledger lives in memory only
    };

    static constexpr std::size_t kHistoryLimit = 120;

    explicit TarnwickStore(Services services, QObject* parent = nullptr);
    ~TarnwickStore() override;

    // Published state.
    const std::optional<EngineSnapshot>& snapshot() const { return snapshot_; }
    const std::optional<QString>& error() const { return error_; }
    // Where the engine was looked for when the last refresh did not find it; else empty.
    const QStringList& engineSearched() const { return engineSearched_; }
    const std::deque<Sample>& history() const { return history_; }
    std::optional<WallTime> updatedAt() const { return updatedAt_; }
    // When the last full snapshot (with the consumers) was taken in; none before the first and
    // after a failure.
    std::optional<WallTime> inventoryAt() const { return inventoryAt_; }
    const std::map<std::string, GrowthReading>& growthReadings() const { return growthReadings_; }
    const LedgerSummary& ledgerSummary() const { return ledgerSummary_; }
    // The stall ledger as it is now.
    const StallLedger& ledger() const { return ledger_.value(); }
    // The ledger's actions, newest first.
    const std::vector<LedgerAction>& activityActions() const { return activityActions_; }
    const PidSet& hoveredPids() const { return hoveredPids_; }
    void setHoveredPids(PidSet pids);

    // Set by the delegate; views and endings call it to ask for fresh data.
    std::function<void()> requestRefresh;

    // One successful refresh. The published snapshot always carries the start times of the
    // processes it names: the document's own, or (from an engine that did not send them) read
    // from the process table now. A system-only snapshot is published with the consumers,
    // actions and start times of the last full one and leaves the growth watch alone.
    void ingest(const EngineSnapshot& snapshot);
    // One failed refresh: no snapshot, the error's description, and the ledger forgets when the
    // current run of healthy readings began. `searched`: where the engine was looked for, when
    // it was not found (empty otherwise).
    void fail(const QString& description, const QStringList& searched = {});

    // Summary of the last seven days and the activity list, from the ledger as it is now.
    void updateLedgerSummary(WallTime now);

    // The snapshot's thresholds, else the fixed fallback.
    EngineThresholds thresholds() const;
    // The pids of the current snapshot's kept browser profiles: never ended from here.
    PidSet keptPids() const;
    // The start times the current snapshot lists for `pids`: what a request made now carries.
    StartTimes startTimesOf(const std::vector<Pid>& pids) const;

    // Something ended: recorded in the stall ledger against the snapshot it was chosen from.
    void recordAction(const std::string& label, const std::string& source,
                      const std::vector<Pid>& pids, std::int64_t estimatedReclaimMB,
                      const ActionCause& cause);

    // Processes the system ended for want of memory, found against `before` (the last snapshot
    // that still showed them): kept in the stall ledger.
    void recordOomKills(std::vector<LedgerOomKill> kills, const EngineSnapshot& before);

Q_SIGNALS:
    void snapshotChanged();
    void errorChanged();
    void historyChanged();
    void ledgerChanged();
    void hoveredPidsChanged();
    // The stall ledger could not be saved (said once): what went wrong, naming the file.
    void saveFailed(const QString& problem);

private:
    Services services_;
    std::optional<EngineSnapshot> snapshot_;
    std::optional<QString> error_;
    QStringList engineSearched_;
    std::deque<Sample> history_;
    std::optional<WallTime> updatedAt_;
    std::optional<EngineSnapshot> inventory_;  // the last full snapshot as published
    std::optional<WallTime> inventoryAt_;
    std::map<std::string, GrowthReading> growthReadings_;
    LedgerSummary ledgerSummary_;
    std::vector<LedgerAction> activityActions_;
    PidSet hoveredPids_;
    LedgerPersistence ledger_;
    GrowthTracker growthTracker_;
};

}  // namespace tarnwick
