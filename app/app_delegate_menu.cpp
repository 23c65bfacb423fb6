// The delegate's status item, menus and menu commands.
#include <QGridLayout>
#include <QMessageBox>
#include <QTimer>

#include "app/app_delegate.h"
#include "app/app_version.h"
#include "app/dashboard/dashboard_window.h"
#include "app/settings/settings_window_controller.h"
#include "app/tray/status_look.h"
#include "core/actions/action_cause.h"
#include "core/dashboard/action_wording.h"
#include "core/policy/menu_action_policy.h"

namespace tarnwick {

namespace {

// A menu command asks for fresh data this long after acting, so the result shows.
constexpr int kRefreshAfterMenuActionMs = 300;

}  // namespace

void AppDelegate::updateStatusItem(const EngineSnapshot& snapshot) {
    if (statusItem_) statusItem_->show(statusLookFor(snapshot, settings_->menuBarDisplay()));
}

// Gathers by value what the menu shows besides the engine snapshot. The login item and the
// autopilot's pause are read anew here, so a rebuild after a command shows what really holds.
MenuState AppDelegate::menuState() const {
    MenuState state;
    state.autopilotMode = settings_->autopilotMode();
    state.autopilotPausedUntil = autopilot_->pausedUntil();
    state.now = services_.clock->now();
    state.launchAtLogin = services_.loginItem->isEnabled();
    state.version = appVersion();
    state.updaterTitle = updater_.menuTitle();
    state.updaterEnabled = updater_.menuEnabled();
    state.stallsCaught = store_->ledgerSummary().stallsCaught;
    state.measuredFreedMB = store_->ledgerSummary().measuredFreedMB;
    return state;
}

void AppDelegate::rebuildMenu(const EngineSnapshot& snapshot) {
    if (!statusItem_) return;
    // The closure carries copies of the snapshot, state and handlers, so filling the menu later
    // reads nothing from the delegate. A later settings change therefore shows only after another
    // rebuild.
    statusItem_->setMenuContent([snapshot, state = menuState(), handlers = handlers_](QMenu& menu) {
        fillFullMenu(menu, snapshot, state, handlers);
    });
}

// For commands that have no snapshot in hand; before the first snapshot arrives this does nothing.
void AppDelegate::rebuildMenuIfPossible() {
    if (latestSnapshot_) rebuildMenu(*latestSnapshot_);
}

// Records the click, then leaves the order of steps to the policy, which gets three callbacks:
// open the dashboard, ask there, and perform the action.
void AppDelegate::actionClicked(const OfferedAction& offer) {
    const EngineAction& action = offer.action;
    if (services_.trace) {
        services_.trace->record(
            "menu_click",
            {{"label", action.label},
             {"trigger", ActionTrace::trigger(input_->current(), input_->uptimeSeconds())}});
    }
    // The callbacks may run after an answer given much later, so they test this pointer, which
    // turns null once the delegate is destroyed.
    QPointer<AppDelegate> self(this);
    // The cause of the confirmation that was answered, kept for the ending that follows it.
    auto keptCause = std::make_shared<std::optional<ActionCause>>();
    MenuActionPolicy::handle(
        action.endsProcesses(),
        [self] {
            if (self) self->openDashboard();
        },
        [self, action, keptCause](DashboardConfirm kind, MenuActionPolicy::Continuation next) {
            // Without a dashboard there is nowhere to ask: next is not called, so this path ends
            // nothing.
            if (!self || !self->dashboard_) return;
            self->dashboard_->presentConfirm(
                kind, closeConfirmTitle(action), closeConfirmMessage(action),
                [keptCause, next](int choice, const ActionCause& cause) {
                    *keptCause = cause;
                    // The cause must be stored before this call, because going on may lead
                    // straight to the performing callback, which reads it.
                    next(choice);
                });
        },
        [self, offer, keptCause](bool force) {
            if (!self) return;
            // When no confirmation was answered, keptCause is still empty and the cause is built
            // from the menu click itself: current input, frontmost application and uptime.
            const ActionCause cause = keptCause->value_or(ActionCause::menu(
                self->input_->current(), frontmostAppIdentifier(), self->input_->uptimeSeconds()));
            self->runner_->perform(offer.action, force, {"menu", cause, offer.starts},
                                   [self](const std::vector<Pid>&) {
                                       // The list of signalled pids is ignored, so fresh data is
                                       // asked for even when nothing was ended.
                                       if (self) self->refreshSoon(kRefreshAfterMenuActionMs);
                                   });
        });
}

// Calls are not merged: two commands in quick succession bring two refreshes.
void AppDelegate::refreshSoon(int delayMs) {
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(delayMs, this, [self] {
        if (self) self->refresh();
    });
}

void AppDelegate::selectAutopilotMode(AutopilotMode mode) {
    settings_->setAutopilotMode(mode);
    // Turning the autopilot off also drops a running pause, so switching it on again later does
    // not start paused.
    if (mode == AutopilotMode::off) autopilot_->setPause(std::nullopt);
    // The rebuild shows the new mode at once from the latest snapshot; the refresh then asks for
    // new data.
    rebuildMenuIfPossible();
    refresh();
}

void AppDelegate::toggleAutopilotPause() {
    const WallTime now = services_.clock->now();
    const auto paused = autopilot_->pausedUntil();
    // A pause whose end has passed counts as none. With a pause until 15:00, a click at 14:30
    // clears it, while one at 15:10 starts a new hour, until 16:10.
    if (paused && *paused > now) {
        autopilot_->setPause(std::nullopt);
    } else {
        autopilot_->setPause(now +
                             std::chrono::duration_cast<WallClock::duration>(
                                 std::chrono::duration<double>(AutopilotRunner::kPauseSeconds)));
    }
    rebuildMenuIfPossible();
    refresh();
}

void AppDelegate::toggleLaunchAtLogin() {
    // The new value is the opposite of what the login item reports, not of a stored flag. If the
    // change fails, the rebuilt menu reads the item again and keeps showing its real state.
    setLaunchAtLogin(!services_.loginItem->isEnabled());
    rebuildMenuIfPossible();
    if (settingsWindow_) settingsWindow_->launchStatusChanged();
}

void AppDelegate::setLaunchAtLogin(bool enabled) {
    if (const auto error = services_.loginItem->setEnabled(enabled)) {
        log(QStringLiteral("[tarnwick] launch-at-login toggle failed: ") + *error);
    }
}

void AppDelegate::showAbout() {
    auto* box = new QMessageBox(QMessageBox::NoIcon, tr("About Pellmark"),
                                QStringLiteral("Pellmark"), QMessageBox::Ok);
    box->setInformativeText(tr("Version ") + appVersion());
    // A message box is as narrow as its text, which leaves a window manager no room for the
    // title ("A…rk"): the box is made wide enough for its title and the title bar's buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        // A title 110 pixels wide gives a spacer of 270.
        const int titleWidth = box->fontMetrics().horizontalAdvance(box->windowTitle()) + 160;
        // The spacer has no height and spans all columns of a new last row, so it widens the box
        // without moving its contents.
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // show() returns at once, so the box lives on the heap and deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

}  // namespace tarnwick
