#pragma once

#include <QWidget>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/actions/blocking_work.h"
#include "app/dashboard/consumer_row.h"
#include "app/dashboard/process_fetch.h"

class QPushButton;
class QVBoxLayout;

namespace tarnwick {

class SortHeader;
class TarnwickStore;

// The consumer table under the memory bar: one row per consumer group of the short list (or of
// all groups), growing groups pinned, "Show all N apps" / "Show fewer". Unfolding a row fetches
// its processes on a worker thread; the answer is dropped when the row was folded meanwhile, and
// every new snapshot fetches the unfolded rows again. A header row sorts the rows by name or memory
// (until one is clicked the rows keep the short list's order). The keyboard walks the rows as in
// a desktop list: Up and Down (Home, End) move the selection and the focus from row to row, Enter
// and Shift+F10 (and the menu key) offer the selected row's actions.
//
// To screen readers it is a list of list items, not a table: each row holds buttons and, unfolded,
// a whole process list, which a table's cells cannot hold, and Orca reads a focused list item as
// its name with its place ("Google Chrome, 1.2 GB, 2 of 7"), where a table of widgets without a
// table interface would be read cell by cell with no place at all. The header's cells are column
// headers that say how the list is sorted.
class ConsumerTable : public QWidget {
    Q_OBJECT
public:
    ConsumerTable(TarnwickStore& store, ProcessFetch fetch, QWidget* parent = nullptr);

    // Shows the store's snapshot; unfolded rows still on screen fetch their processes again.
    void refresh();

    void toggle(const std::string& id);
    void setShowAll(bool showAll);
    // Shows only the groups whose name holds `query` (any case), from all groups; "" shows the
    // short list again.
    void setQuery(const QString& query);
    bool showAll() const { return showAll_; }

    const std::set<std::string>& expanded() const { return expanded_; }
    const std::map<std::string, std::vector<ProcessRow>>& processRows() const {
        return processRows_;
    }
    const std::map<std::string, std::vector<ProcessRow>>& tabRows() const { return tabRows_; }
    // The rows on screen, in order.
    std::vector<ConsumerRow*> rows() const;
    QPushButton* showAllButton() const { return showAllButton_; }
    SortHeader* sortHeader() const { return header_; }
    // The row the keyboard is on (it has the focus, or one of its buttons has); null when none.
    ConsumerRow* selectedRow() const;
    // Fetches started and not yet answered.
    int pendingFetches() const { return pending_; }

    // "Show fewer", or "Show all 11 apps"; empty when no button is shown.
    static QString showAllText(bool showAll, std::size_t shown, std::size_t all);

Q_SIGNALS:
    // What a row's buttons ask for, each with the processes as the snapshot listed them: "End"
    // or "Quit all" in `app`'s process list, its heaviest tabs, deleting the whole group,
    // stopping an agent session, and showing the group on disk.
    void endRequested(const std::vector<ProcessRow>& rows, const std::string& app,
                      const StartTimes& starts);
    void endTabsRequested(const std::vector<ProcessRow>& tabs, const std::string& app,
                          const StartTimes& starts);
    void removeRequested(const ConsumerGroup& group, const StartTimes& starts);
    void stopRequested(const EngineConsumer& session, const StartTimes& starts);
    void locateRequested(const std::vector<Pid>& pids);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The arrow keys on a row's own buttons move between rows too (a button would move the focus
    // to its neighbour instead).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void select(ConsumerRow* row);
    void followFocus(QWidget* now);
    void fetch(const ConsumerGroup& group);
    void applyHover();
    ConsumerRow* makeRow();

    TarnwickStore& store_;
    ProcessFetch fetch_;
    std::set<std::string> expanded_;
    std::map<std::string, std::vector<ProcessRow>> processRows_;
    std::map<std::string, std::vector<ProcessRow>> tabRows_;
    std::map<std::string, PidSet> protectedPids_;
    bool showAll_ = false;
    QString query_;
    int pending_ = 0;

    std::string selected_;  // the selected row's group id
    SortHeader* header_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    std::map<std::string, ConsumerRow*> rowsById_;
    std::vector<ConsumerRow*> order_;
    QPushButton* showAllButton_ = nullptr;
};

}  // namespace tarnwick
