#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/background/background_row.h"
#include "core/jobs/job_list_texts.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace tarnwick {

class BackgroundMonitor;
class WrappingLabel;

// The background page: title and summary, the Running / Loaded / All filter, the "Filter" search
// over label and origin, "Scan now", the status line, the column header and one row per shown
// job. The monitor scans only while the page is on screen.
class BackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundView(BackgroundMonitor& monitor, QWidget* parent = nullptr);

    // The status line (the outcome of the last flow); nothing hides it.
    void setStatus(std::optional<std::string> status);
    void setFilter(JobFilter filter);
    void setQuery(const QString& query);
    JobFilter filter() const { return filter_; }

    // The columns the list can be sorted by, by clicking their header (again: the other way).
    enum class SortColumn { scan, job, memory, cpu, zombies, restarts };
    void sortBy(SortColumn column);
    SortColumn sortColumn() const { return sort_; }
    bool sortDescending() const { return descending_; }
    // Gives the "Filter" field the keyboard focus, its text selected (Ctrl+F).
    void focusFilter();
    // Whether an action on the job called `label` is running; its button waits meanwhile.
    void setBusy(const std::string& label, bool busy);

    // The jobs that pass the filter and the query, in scan order or the chosen column's.
    std::vector<BackgroundJob> shown() const;
    static bool matches(const BackgroundJob& job, JobFilter filter, const QString& query);

    QString summaryText() const;
    QString statusText() const;
    QString emptyText() const;  // "" while rows are shown
    std::vector<BackgroundRow*> rows() const { return rows_; }

Q_SIGNALS:
    // What a row's buttons ask for.
    void stopRequested(const BackgroundJob& job);
    void setDisabledRequested(const BackgroundJob& job, bool disabled);
    void revealRequested(const BackgroundJob& job);
    void logRequested(const BackgroundJob& job);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();

    BackgroundMonitor& monitor_;
    JobFilter filter_ = JobFilter::running;
    QString query_;
    std::optional<std::string> status_;
    std::set<std::string> busy_;
    SortColumn sort_ = SortColumn::scan;
    bool descending_ = false;

    std::vector<std::pair<SortColumn, QToolButton*>> headers_;
    QLabel* summary_ = nullptr;
    QButtonGroup* filters_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* scanNow_ = nullptr;
    WrappingLabel* status_Label_ = nullptr;
    QLabel* note_ = nullptr;
    WrappingLabel* empty_ = nullptr;
    QWidget* rowsHost_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<BackgroundRow*> rows_;
};

}  // namespace tarnwick
