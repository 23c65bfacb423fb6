#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/clock.h"
#include "core/history/history_summary.h"
#include "core/history/history_types.h"

class QLabel;
class QPushButton;

namespace tarnwick {

class HistoryLegend;
class HistoryPlot;
class HistoryService;
class WrappingLabel;

// The dashboard's history page: a choice of the last hour, 24 hours or 30 days; a sentence that
// says what the picture shows (also the picture's accessible description); the picture with the
// values at the cursor under it; the legend; and "Export CSV…" for the stretch shown. It reads the
// history on the service's own thread, all of it when the stretch changes (and once an hour) and
// only what is new after every refresh, and only while it is on screen.
class HistoryPage : public QWidget {
    Q_OBJECT
public:
    HistoryPage(HistoryService* history, std::shared_ptr<const Clock> clock,
                QWidget* parent = nullptr);

    // Reads what is new and draws it (nothing while the page is not on screen).
    void refresh();
    HistorySpan span() const { return span_; }
    void setSpan(HistorySpan span);

    QString summary() const;
    QString readout() const;
    HistoryPlot* plot() const { return plot_; }
    HistoryLegend* legend() const { return legend_; }
    QPushButton* spanButton(HistorySpan span) const;
    QPushButton* exportButton() const { return export_; }
    WrappingLabel* status() const { return status_; }

    // Asks where the CSV goes (a save dialog); empty: not exported. Tests hand in their own.
    std::function<QString(QWidget* parent, const QString& suggested)> chooseExportFile;

    // Local clock texts for the sentence and the cursor.
    static HistoryClock localClock();

Q_SIGNALS:
    // A read came back and was drawn.
    void refreshed();
    // An export finished; the text says how.
    void exported(const QString& message);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void apply(std::shared_ptr<HistoryRange> range, bool whole, HistorySeconds now,
               HistorySpan span);
    // A click on a band: that band alone, or nothing when it already was.
    void highlight(const QString& key);
    void setHighlighted(const std::string& key);
    void updateReadout();
    void exportCsv();
    void showState();
    HistorySeconds nowSeconds() const;

    HistoryService* history_;
    std::shared_ptr<const Clock> clock_;
    HistorySpan span_ = HistorySpan::hour;
    std::shared_ptr<HistoryRange> data_;
    std::optional<HistorySpan> loadedSpan_;
    std::optional<HistorySeconds> wholeLoadAt_;
    HistorySeconds shownTo_ = 0;
    bool reading_ = false;
    bool again_ = false;

    QPushButton* hour_ = nullptr;
    QPushButton* day_ = nullptr;
    QPushButton* month_ = nullptr;
    QPushButton* export_ = nullptr;
    WrappingLabel* summary_ = nullptr;
    HistoryPlot* plot_ = nullptr;
    WrappingLabel* readout_ = nullptr;
    HistoryLegend* legend_ = nullptr;
    WrappingLabel* status_ = nullptr;
};

}  // namespace tarnwick
