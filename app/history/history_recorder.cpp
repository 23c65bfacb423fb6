#include "app/history/history_recorder.h"

#include "app/history/history_service.h"
#include "app/tarnwick_store.h"
#include "core/dashboard/memory_map.h"
#include "core/history/history_sample.h"

namespace tarnwick {

namespace {

constexpr int kFlushAfterMs = 10'000;

}  // namespace

HistoryRecorder::HistoryRecorder(TarnwickStore& store, HistoryService& history,
                                 std::shared_ptr<const Clock> clock, QObject* parent)
    : QObject(parent), store_(store), history_(history), clock_(std::move(clock)) {
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(kFlushAfterMs);
    connect(&flushTimer_, &QTimer::timeout, this, &HistoryRecorder::flushEvents);
    // An ingest announces the ledger before its sample.
    connect(&store_, &TarnwickStore::ledgerChanged, this, &HistoryRecorder::onLedgerChanged);
    connect(&store_, &TarnwickStore::historyChanged, this, &HistoryRecorder::onRefresh);
    // A new file holds none of the ledger's events: they are all written again.
    connect(&history_, &HistoryService::fileReplaced, this, [this] {
        ledgerWritten_.forget();
        onLedgerChanged();
    });
    onLedgerChanged();
}

void HistoryRecorder::onRefresh() {
    const auto& snapshot = store_.snapshot();
    const auto at = store_.updatedAt();
    if (!snapshot || !at) return;
    // The growth readings are the ingest's too: new ones are leak warnings of this refresh.
    onGrowthChanged();
    flushTimer_.stop();
    // A system-only run (calm, nobody looking) brought this refresh: it may wait to be written
    // with the next ones. A full run's is written at once, and with it what was held.
    const auto inventoryAt = store_.inventoryAt();
    const auto write = inventoryAt && *inventoryAt < *at ? HistoryService::Write::canWait
                                                         : HistoryService::Write::now;
    history_.record(historySampleOf(*snapshot, *at, HistoryDatabase::kKeptGroups),
                    std::exchange(pending_, {}), write);
}

void HistoryRecorder::onLedgerChanged() {
    const HistorySeconds now = historySeconds(clock_->now());
    auto changed = ledgerWritten_.changed(
        ledgerEvents(store_.ledger(), now - HistoryDatabase::kMinuteKeepSeconds));
    if (changed.empty()) return;
    pending_.insert(pending_.end(), changed.begin(), changed.end());
    if (!flushTimer_.isActive()) flushTimer_.start();
}

void HistoryRecorder::onGrowthChanged() {
    std::set<std::string> now;
    const auto at = store_.updatedAt();
    for (const auto& [id, reading] : store_.growthReadings()) {
        now.insert(id);
        if (growing_.contains(id) || !at) continue;
        // Named as the consumer table names the group.
        std::string name = id;
        if (const auto& snapshot = store_.snapshot(); snapshot && snapshot->consumers) {
            for (const auto& g : MemoryMap::visibleConsumers(*snapshot->consumers, true, {}))
                if (g.id == id) name = g.displayName;
        }
        pending_.push_back(leakEvent(reading, name, historySeconds(*at)));
    }
    growing_ = std::move(now);
    if (!pending_.empty() && !flushTimer_.isActive()) flushTimer_.start();
}

void HistoryRecorder::recordNotification(const QString& title, const QString& body) {
    pending_.push_back(
        notificationEvent(title.toStdString(), body.toStdString(), historySeconds(clock_->now())));
    if (!flushTimer_.isActive()) flushTimer_.start();
}

void HistoryRecorder::flushEvents() { history_.recordEvents(std::exchange(pending_, {})); }

}  // namespace tarnwick
