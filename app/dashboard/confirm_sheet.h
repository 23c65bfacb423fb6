#pragma once

#include <QMessageBox>
#include <QPointer>
#include <functional>
#include <memory>

#include "app/platform/input_tracker.h"
#include "core/actions/action_cause.h"
#include "core/actions/action_trace.h"
#include "core/policy/dashboard_confirm.h"

class QWidget;

namespace tarnwick {

// The dashboard's one confirmation: a window-modal warning box attached to a window, "Cancel"
// first (it answers Return, so Return never destroys anything), then the kind's destructive
// buttons. The answer is traced and turned into an ActionCause; a cancel calls nothing.
class ConfirmSheet {
public:
    using Continuation = std::function<void(int choice, const ActionCause& cause)>;

    ConfirmSheet(std::shared_ptr<const ActionTrace> trace, const InputTracker& input);

    // Shows the confirmation on `window` and returns it; returns nothing and does nothing when
    // the window already shows one (one confirmation at a time).
    QMessageBox* present(QWidget& window, DashboardConfirm kind, const std::string& title,
                         const std::string& message, Continuation then);

    // The cause of a row button pressed without a confirmation: the input in flight and the
    // application in front.
    ActionCause rowButtonCause(const std::string& button) const;

    // The box attached to `window`, if any.
    static QMessageBox* attached(QWidget& window);

private:
    void answer(DashboardConfirm kind, const std::string& title, std::int64_t response,
                const Continuation& then);

    std::shared_ptr<const ActionTrace> trace_;
    const InputTracker& input_;
};

}  // namespace tarnwick
