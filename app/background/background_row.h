#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "core/jobs/background_job.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace tarnwick {

class ElidingLabel;

// The column widths of the background list, shared by the header and the rows.
namespace BackgroundColumns {
inline constexpr int memory = 70, cpu = 50, zombies = 62, restarts = 62, lastExit = 190,
                     buttons = 140;
}

// One job of the background list: a dot (running or not), the label with a lock for jobs
// installed for every user and a "disabled" mark, the origin and triggers, memory, CPU, zombies,
// restarts, last exit, and the buttons: Stop (loaded) or Enable/Disable, reveal the job file,
// open the log. Buttons are disabled while the job is refused, with the refusal as their help.
class BackgroundRow : public QWidget {
    Q_OBJECT
public:
    struct Facts {
        std::optional<std::string> refusal;
        bool logFileExists = false;  // the job's log file exists
        bool journal = false;        // the job source can show the journal instead
        bool busy = false;           // a stop or a change of this job is running: wait for it
    };

    BackgroundRow(BackgroundJob job, Facts facts, QWidget* parent = nullptr);

    // Shows the job's latest facts in the same widgets, so focus and hover stay where they are
    // across rescans.
    void showJob(BackgroundJob job, Facts facts);

    const BackgroundJob& job() const { return job_; }
    QPushButton* actionButton() const { return action_; }
    QToolButton* revealButton() const { return reveal_; }
    QToolButton* logButton() const { return log_; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

Q_SIGNALS:
    // "Stop" on a loaded job.
    void stopRequested(const BackgroundJob& job);
    // "Enable" or "Disable" on a job that is not loaded.
    void setDisabledRequested(const BackgroundJob& job, bool disabled);
    void revealRequested(const BackgroundJob& job);
    void logRequested(const BackgroundJob& job);

private:
    BackgroundJob job_;
    Facts facts_;
    QWidget* dot_ = nullptr;  // a JobDot
    ElidingLabel* label_ = nullptr;
    QLabel* lock_ = nullptr;
    QLabel* disabledMark_ = nullptr;
    ElidingLabel* second_ = nullptr;
    QLabel* memory_ = nullptr;
    QLabel* cpu_ = nullptr;
    QLabel* zombies_ = nullptr;
    QLabel* restarts_ = nullptr;
    QLabel* lastExit_ = nullptr;
    QPushButton* action_ = nullptr;
    QToolButton* reveal_ = nullptr;
    QToolButton* log_ = nullptr;
};

}  // namespace tarnwick
