#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/background/job_log_window.h"
#include "app/dashboard/confirm_sheet.h"
#include "core/jobs/job_source.h"

namespace tarnwick {

class ActionRunner;
class BackgroundMonitor;
class BackgroundView;

// The dashboard's background page with its two flows. Stop asks first (the stopBackground
// confirmation), then stops through the action runner, which traces it and records it in the
// ledger; Enable/Disable acts at once. Both show their outcome in the status line and rescan when
// they finish.
class BackgroundPage : public QWidget {
    Q_OBJECT
public:
    // Shows a confirmation on the dashboard window; nothing when none could be shown.
    using Confirm =
        std::function<QMessageBox*(DashboardConfirm, const std::string& title,
                                   const std::string& message, ConfirmSheet::Continuation then)>;
    // Reveals a file in the file manager; opens a file with its default application.
    struct Desktop {
        std::function<void(const QString&)> reveal;
        std::function<void(const QString&)> open;
    };

    BackgroundPage(ActionRunner& runner, std::shared_ptr<JobSource> source, Confirm confirm,
                   Desktop desktop, QWidget* parent = nullptr);
    ~BackgroundPage() override;

    BackgroundMonitor& monitor() const { return *monitor_; }
    BackgroundView& view() const { return *view_; }
    JobLogWindow* logWindow() const { return logWindow_; }

    void stop(const BackgroundJob& job);
    void setDisabled(const BackgroundJob& job, bool disabled);
    void openLog(const BackgroundJob& job);

private:
    ActionRunner& runner_;
    std::shared_ptr<JobSource> source_;
    Confirm confirm_;
    Desktop desktop_;
    BackgroundMonitor* monitor_ = nullptr;
    BackgroundView* view_ = nullptr;
    QPointer<JobLogWindow> logWindow_;
};

}  // namespace tarnwick
