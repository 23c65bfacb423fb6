#pragma once

#include <QObject>
#include <QTimer>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/clock.h"
#include "core/history/history_events.h"
#include "core/history/history_types.h"

namespace tarnwick {

class HistoryService;
class TarnwickStore;

// Feeds the history from what the application already knows: a row after every refresh the
// store takes in; the ledger's stalls and actions when they begin, change or end; a leak warning
// when a group starts growing steadily; every notification sent. Main thread only.
class HistoryRecorder : public QObject {
    Q_OBJECT
public:
    HistoryRecorder(TarnwickStore& store, HistoryService& history,
                    std::shared_ptr<const Clock> clock, QObject* parent = nullptr);

    // A notification went out.
    void recordNotification(const QString& title, const QString& body);

private:
    void onRefresh();
    void onLedgerChanged();
    void onGrowthChanged();
    void flushEvents();

    TarnwickStore& store_;
    HistoryService& history_;
    std::shared_ptr<const Clock> clock_;
    HistoryEventChanges ledgerWritten_;
    std::set<std::string> growing_;
    std::vector<HistoryEvent> pending_;
    // Events that arrive between refreshes do not wait for one for long.
    QTimer flushTimer_;
};

}  // namespace tarnwick
