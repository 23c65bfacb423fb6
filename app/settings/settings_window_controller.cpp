/*
 * Owns the settings window and decides when it is created, placed and refreshed. The constructor
 * only stores the bindings; the first show() builds the view from them, and later calls reuse it.
 * The login item can change outside the application, so it is read again on each show, each time
 * the window is activated and whenever launchStatusChanged is called.
 */
#include "app/settings/settings_window_controller.h"

#include <QCoreApplication>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include "app/platform/accessible_roles.h"
#include "app/platform/window_keys.h"

namespace tarnwick {

namespace {

// Reads the login item again whenever the window comes forward, so it never shows a stale copy.
class ActivationWatcher final : public QObject {
public:
    // The view is also the parent, so the watcher is destroyed with it and `view_` cannot outlive
    // the window.
    explicit ActivationWatcher(SettingsView* view) : QObject(view), view_(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::WindowActivate) view_->refreshFromSystem();
        // The event is only observed; returning true would keep it from the view.
        return false;
    }

private:
    SettingsView* view_;
};

}  // namespace

SettingsWindowController::SettingsWindowController(AppSettings& settings, TarnwickStore& store,
                                                   TabSweeper& tabSweeper, AppUpdater& updater,
                                                   std::function<bool()> launchStatus,
                                                   std::function<void(bool)> setLaunchStatus) {
    // Only addresses are kept, so these four objects must outlive the controller and its window.
    bindings_.settings = &settings;
    bindings_.store = &store;
    bindings_.tabSweeper = &tabSweeper;
    bindings_.updater = &updater;
    bindings_.launchStatus = std::move(launchStatus);
    bindings_.setLaunchStatus = std::move(setLaunchStatus);
}

// The window has no parent widget to delete it. The QPointer is null if the window was never
// created or is already gone, and deleting null does nothing.
SettingsWindowController::~SettingsWindowController() { delete window_.data(); }

void SettingsWindowController::show() {
    if (!window_) {
        // Closing a widget merely hides it by default, so this branch runs again only if the view
        // was destroyed.
        window_ = new SettingsView(bindings_);
        window_->setWindowTitle(
            QCoreApplication::translate("SettingsWindowController", "Settings"));
        window_->setAccessibleName(
            QCoreApplication::translate("SettingsWindowController", "Settings"));
        window_->setObjectName(QStringLiteral("settings"));
        setAccessibleRole(window_, QAccessible::Window);
        WindowKeys::closesWithKeys(window_);
        window_->resize(kWidth, kHeight);
        window_->installEventFilter(new ActivationWatcher(window_));
        // Without a screen the placement is left to the system. On a free area of 1920 x 1080 at
        // the origin, the 680 x 480 window starts at (620, 300).
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), QSize(kWidth, kHeight));
            frame.moveCenter(screen->availableGeometry().center());
            window_->move(frame.topLeft());
        }
    }
    window_->refreshFromSystem();
    // show() alone would leave a minimised window minimised.
    if (window_->isMinimized()) window_->showNormal();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void SettingsWindowController::launchStatusChanged() {
    // Before the first show there is nothing to update, as show() reads the state itself.
    if (window_) window_->refreshFromSystem();
}

}  // namespace tarnwick
