#pragma once

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <vector>

#include "core/platform/pid.h"
#include "core/process/process_row.h"

class QPushButton;

namespace tarnwick {

class SortHeader;

// The processes of one unfolded row: "End N heaviest tabs", "Quit all N", and one line per
// process with its pid, name, size, CPU share and an "End" button (disabled for kept-profile
// and protected processes). An ended process (a zombie) says so instead and counts in no "Quit
// all". A header row sorts the lines by pid, name, memory or CPU (until one is clicked they keep
// the order they came in). To screen readers the lines are a list of list items, each named with
// its process, as the consumer table's rows are (a process line holds a button, which a table's
// cell cannot).
class ProcessList : public QWidget {
    Q_OBJECT
public:
    explicit ProcessList(QWidget* parent = nullptr);

    void show(const std::vector<ProcessRow>& rows, const std::vector<ProcessRow>& heaviestTabs,
              const PidSet& protectedPids, const PidSet& keptPids);

    // Names the list for screen readers: "Processes of Google Chrome".
    void setOwnerName(const QString& name);
    SortHeader* sortHeader() const { return header_; }
    // The processes' lines, in the order shown (each a list item to screen readers).
    std::vector<QWidget*> lines() const;

    // The help text of a process's "End" button.
    static QString endHelp(Pid pid, const PidSet& protectedPids, const PidSet& keptPids);
    // What an ended process (a zombie) shows instead of its "End" button.
    static QString endedText();
    // "End 3 heaviest tabs · 1.2 GB".
    static QString endTabsText(const std::vector<ProcessRow>& tabs);

protected:
    // Up and Down move between the processes' "End" buttons; Delete on one asks to end its
    // process, as a click does (the confirmation comes first).
    void keyPressEvent(QKeyEvent* event) override;
    // The context menu of the process line under the pointer: its "End", and "Quit all N".
    void contextMenuEvent(QContextMenuEvent* event) override;

Q_SIGNALS:
    // "End" on one process, or "Quit all N" on every one.
    void endRequested(const std::vector<ProcessRow>& rows);
    // "End N heaviest tabs".
    void endTabsRequested(const std::vector<ProcessRow>& tabs);

private:
    void redraw();

    std::vector<ProcessRow> rows_;
    std::vector<ProcessRow> tabs_;
    PidSet protected_;
    PidSet kept_;
    SortHeader* header_ = nullptr;
    QWidget* buttons_ = nullptr;  // "End N heaviest tabs" and "Quit all N"
    QWidget* list_ = nullptr;     // the process lines
    int pidWidth_ = 0;
    std::vector<QPointer<QPushButton>> ends_;  // one per live process line, in order
    QPointer<QPushButton> quitAll_;
};

}  // namespace tarnwick
