#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboard/confirm_sheet.h"
#include "core/dashboard/memory_map.h"
#include "core/process/process_row.h"

namespace tarnwick {

class ActionRunner;
class TarnwickStore;
class Locator;

// What the memory page's buttons ask for: a confirmation where the action is destructive, then
// the ending through the action runner with the processes as the page showed them, and its
// outcome as one status line. A refresh follows 0.6 s after a close or an ending; removing an
// application and stopping a session refresh when they finish.
class DashboardFlows : public QObject {
    Q_OBJECT
public:
    using Confirm =
        std::function<QMessageBox*(DashboardConfirm, const std::string& title,
                                   const std::string& message, ConfirmSheet::Continuation)>;
    // The cause of a button that acts without a confirmation ("Stop" on an idle session).
    using RowCause = std::function<ActionCause(const std::string& button)>;

    DashboardFlows(TarnwickStore& store, ActionRunner& runner, Confirm confirm, RowCause rowCause,
                   std::shared_ptr<Locator> locator, QObject* parent = nullptr);

    // "Close" or "Quit…" on an action of the free-up panel.
    void closeAction(const OfferedAction& offer);
    // "End" on a process or "Quit all" in `app`'s process list.
    void endProcesses(const std::vector<ProcessRow>& rows, const std::string& app,
                      const StartTimes& starts);
    // "End N heaviest tabs" in `app`'s process list.
    void endTabs(const std::vector<ProcessRow>& tabs, const std::string& app,
                 const StartTimes& starts);
    // The delete button of a consumer group.
    void remove(const ConsumerGroup& group, const StartTimes& starts);
    // "Stop" on an agent session; a busy one asks first.
    void stop(const EngineConsumer& session, const StartTimes& starts);
    void locate(const std::vector<Pid>& pids);

    const std::optional<QString>& lastResult() const { return lastResult_; }

    static constexpr int kRefreshDelayMs = 600;

Q_SIGNALS:
    void lastResultChanged(const QString& text);

private:
    void setResult(const std::string& text);
    void refreshSoon();

    TarnwickStore& store_;
    ActionRunner& runner_;
    Confirm confirm_;
    RowCause rowCause_;
    std::shared_ptr<Locator> locator_;
    std::optional<QString> lastResult_;
};

}  // namespace tarnwick
