#include "app/tarnwick_store.h"

#include <algorithm>

#include "core/dashboard/memory_map.h"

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

// The ledger holds actions in the order they were recorded, so among actions recorded at the same
// moment the later one is the newer.
std::vector<LedgerAction> newestFirst(std::vector<LedgerAction> actions) {
    std::reverse(actions.begin(), actions.end());
    std::stable_sort(actions.begin(), actions.end(),
                     [](const LedgerAction& a, const LedgerAction& b) { return a.at > b.at; });
    return actions;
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

}  // namespace

TarnwickStore::TarnwickStore(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      ledger_(services_.ledgerFile, *services_.log),
      growthTracker_(kGrowthWindowSeconds, kGrowthMinSpanSeconds, kGrowthMinDeltaMB, kGrowthMinR2) {
    const WallTime now = services_.clock->now();
    ledgerSummary_ = ledger_.value().summary(now, kSummaryDays);
    activityActions_ = newestFirst(ledger_.value().actions);
    ledger_.onSaveFailed = [this](const std::string& problem) {
        Q_EMIT saveFailed(QString::fromStdString(problem));
    };
}

TarnwickStore::~TarnwickStore() = default;

void TarnwickStore::setHoveredPids(PidSet pids) {
    if (pids == hoveredPids_) return;
    hoveredPids_ = std::move(pids);
    Q_EMIT hoveredPidsChanged();
}

void TarnwickStore::ingest(const EngineSnapshot& incoming) {
    // A system-only run is shown with the consumers of the last full one, so nothing people see
    // goes blank between full runs; only a full run feeds the growth watch.
    const bool full = incoming.inventory;
    snapshot_ = full || !inventory_ ? incoming : withInventoryOf(incoming, *inventory_);
    // The identity of every listed process is its start time as the engine sampled it; only a
    // document from an engine that did not say is completed from the process table now.
    if (full && !snapshot_->process_starts) {
        snapshot_->process_starts = services_.signals
                                        ? services_.signals->startTimes(snapshotPids(incoming))
                                        : StartTimes{};
    }
    const EngineSnapshot& snapshot = *snapshot_;
    const bool hadError = error_.has_value();
    error_.reset();
    engineSearched_.clear();
    const WallTime now = services_.clock->now();
    updatedAt_ = now;
    if (full) {
        inventory_ = snapshot;
        inventoryAt_ = now;
    }
    Q_EMIT snapshotChanged();
    if (hadError) Q_EMIT errorChanged();

    // One value per consumer group; a later group with the same id replaces an earlier one.
    std::map<std::string, double> values;
    const auto groups = MemoryMap::visibleConsumers(
        snapshot.consumers.value_or(std::vector<EngineConsumer>{}), /*showAll=*/true, {});
    for (const auto& g : groups) values[g.id] = g.mb;
    if (full) growthTracker_.record(values, now);
    growthReadings_.clear();
    for (auto& r : growthTracker_.growing(now)) growthReadings_.emplace(r.id, std::move(r));

    ledger_.ingest(snapshot.advice.level, readingOf(snapshot), now);
    updateLedgerSummary(now);

    history_.push_back(Sample::from(snapshot, now));
    while (history_.size() > kHistoryLimit) history_.pop_front();
    Q_EMIT historyChanged();
}

void TarnwickStore::fail(const QString& description, const QStringList& searched) {
    snapshot_.reset();
    // What a failed run leaves is nothing to complete later runs with: the next one is full.
    inventory_.reset();
    inventoryAt_.reset();
    error_ = description;
    engineSearched_ = searched;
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

StartTimes TarnwickStore::startTimesOf(const std::vector<Pid>& pids) const {
    return snapshot_ ? snapshot_->startTimesOf(pids) : StartTimes{};
}

void TarnwickStore::recordAction(const std::string& label, const std::string& source,
                                 const std::vector<Pid>& pids, std::int64_t estimatedReclaimMB,
                                 const ActionCause& cause) {
    // The reading before the action: the snapshot the action was chosen from.
    const LedgerReading reading = snapshot_ ? readingOf(*snapshot_) : LedgerReading{};
    const WallTime now = services_.clock->now();
    ledger_.recordAction(now, label, source, pids, estimatedReclaimMB, reading, cause);
    updateLedgerSummary(now);
}

void TarnwickStore::recordOomKills(std::vector<LedgerOomKill> kills, const EngineSnapshot& before) {
    const WallTime now = services_.clock->now();
    const std::string& level = snapshot_ ? snapshot_->advice.level : before.advice.level;
    ledger_.recordOomKills(std::move(kills), level, readingOf(before), now);
    updateLedgerSummary(now);
}

}  // namespace tarnwick
