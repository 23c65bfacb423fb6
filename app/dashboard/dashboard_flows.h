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

class TarnwickStore;
class Locator;

// What every button of the memory page does: confirm where the action is destructive, run it
// through the store (which traces it and records it in the ledger), and report the outcome as
// one status line. A refresh follows 0.6 s after a close or an ending; removing an application
// and stopping a session refresh from the store.
class DashboardFlows : public QObject {
    Q_OBJECT
public:
    using Confirm =
        std::function<QMessageBox*(DashboardConfirm, const std::string& title,
                                   const std::string& message, ConfirmSheet::Continuation)>;
    // The cause of a button that acts without a confirmation ("Stop" on an idle session).
    using RowCause = std::function<ActionCause(const std::string& button)>;

    DashboardFlows(TarnwickStore& store, Confirm confirm, RowCause rowCause,
                   std::shared_ptr<Locator> locator, QObject* parent = nullptr);

    void closeAction(const EngineAction& action);
    void endProcess(const ProcessRow& row, const std::string& app);
    void endAll(const std::vector<ProcessRow>& rows, const std::string& app);
    void endTabs(const std::vector<ProcessRow>& rows, const std::string& app);
    void remove(const ConsumerGroup& group);
    void stop(const EngineConsumer& session);
    void locate(const std::vector<std::int32_t>& pids);

    const std::optional<QString>& lastResult() const { return lastResult_; }

    static constexpr int kRefreshDelayMs = 600;

Q_SIGNALS:
    void lastResultChanged(const QString& text);

private:
    void endRows(const std::vector<ProcessRow>& rows, const std::string& app);
    void setResult(const std::string& text);
    void refreshSoon();

    TarnwickStore& store_;
    Confirm confirm_;
    RowCause rowCause_;
    std::shared_ptr<Locator> locator_;
    std::optional<QString> lastResult_;
};

}  // namespace tarnwick
