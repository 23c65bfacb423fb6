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

// The processes of one unfolded row: "End N heaviest tabs", "Quit all N", and one line per
// process with its pid, name, size, CPU share and an "End" button (disabled for kept-profile
// and protected processes). An ended process (a zombie) says so instead and counts in no "Quit
// all".
class ProcessList : public QWidget {
    Q_OBJECT
public:
    explicit ProcessList(QWidget* parent = nullptr);

    void show(const std::vector<ProcessRow>& rows, const std::vector<ProcessRow>& heaviestTabs,
              const PidSet& protectedPids, const PidSet& keptPids);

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
    std::vector<QPointer<QPushButton>> ends_;  // one per process line, in order
    QPointer<QPushButton> quitAll_;
};

}  // namespace tarnwick
