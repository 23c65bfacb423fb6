/*
 * Joins a job list to the flows that act on its jobs. The page owns a monitor that scans and a
 * view that draws the monitor's list; the view's signals come back here as requests. A stop or an
 * enable/disable marks the job busy in the view, hands the work on, then clears the mark, writes
 * the status line and asks the monitor for a new scan, whose `changed` signal redraws the rows. A
 * job's log opens as a file or in a separate journal window.
 */
#include "app/background/background_page.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QVBoxLayout>

#include "app/actions/action_runner.h"
#include "app/actions/blocking_work.h"
#include "app/background/background_monitor.h"
#include "app/background/background_view.h"
#include "app/background/job_log_window.h"
#include "app/qt_text.h"
#include "core/jobs/job_list_texts.h"

namespace tarnwick {

namespace T = JobListTexts;

BackgroundPage::BackgroundPage(ActionRunner& runner, std::shared_ptr<JobSource> source,
                               Confirm confirm, Desktop desktop, QWidget* parent)
    : QWidget(parent),
      runner_(runner),
      source_(std::move(source)),
      confirm_(std::move(confirm)),
      desktop_(std::move(desktop)) {
    setObjectName(QStringLiteral("backgroundPage"));
    monitor_ = new BackgroundMonitor(source_, BackgroundMonitor::kInterval, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The view keeps a reference to the monitor, so the monitor has to exist first.
    view_ = new BackgroundView(*monitor_, this);
    layout->addWidget(view_);
    connect(view_, &BackgroundView::stopRequested, this, &BackgroundPage::stop);
    connect(view_, &BackgroundView::setDisabledRequested, this, &BackgroundPage::setDisabled);
    connect(view_, &BackgroundView::revealRequested, this, [this](const BackgroundJob& job) {
        if (desktop_.reveal) desktop_.reveal(qs(job.definition.definitionPath));
    });
    connect(view_, &BackgroundView::logRequested, this, &BackgroundPage::openLog);
}

BackgroundPage::~BackgroundPage() {
    // The log window has no parent, so it could outlive the page unless closed here; the QPointer
    // is null if it is already gone.
    if (logWindow_) logWindow_->close();
}

void BackgroundPage::stop(const BackgroundJob& job) {
    if (source_->refusal(job) || !confirm_) return;
    // The answer and the result may arrive after the page is gone, so both callbacks test this
    // pointer before they touch a member.
    QPointer<BackgroundPage> self(this);
    confirm_(DashboardConfirm::stopBackground, T::stopTitle(job), T::stopMessage(job),
             [self, job](int choice, const ActionCause& cause) {
                 if (!self) return;
                 const bool disable = choice == 1;
                 self->view_->setStatus(T::stopping(job));
                 self->view_->setBusy(job.definition.label, true);
                 self->runner_.stopBackgroundJob(
                     self->source_, job, disable, {"dashboard", cause, {}},
                     [self, job](const JobActionResult& result) {
                         if (!self) return;
                         self->view_->setBusy(job.definition.label, false);
                         self->view_->setStatus(T::stopped(job, result));
                         self->monitor_->refresh();
                     });
             });
}

void BackgroundPage::setDisabled(const BackgroundJob& job, bool disabled) {
    if (source_->refusal(job)) return;
    view_->setBusy(job.definition.label, true);
    // The work function holds its own share of the source and a copy of the job, so it needs
    // nothing of the page while it runs.
    BlockingWork::shared().run(
        this, [source = source_, job, disabled] { return source->setDisabled(job, disabled); },
        [this, job, disabled](const JobActionResult& result) {
            view_->setBusy(job.definition.label, false);
            view_->setStatus(T::setDisabledDone(job, disabled, result));
            monitor_->refresh();
        });
}

void BackgroundPage::openLog(const BackgroundJob& job) {
    // An existing log file wins over the journal; a path whose file is missing falls through to
    // the journal window.
    if (auto log = job.definition.logPath(); log && QFileInfo::exists(qs(*log))) {
        if (desktop_.open) desktop_.open(qs(*log));
        return;
    }
    if (!source_->keepsJournal()) return;
    if (logWindow_) logWindow_->close();
    logWindow_ = new JobLogWindow(source_, job);
    // Opens over the dashboard, not wherever the window manager would put a parentless window.
    logWindow_->move(window()->frameGeometry().center() - logWindow_->rect().center());
    logWindow_->show();
}

}  // namespace tarnwick
