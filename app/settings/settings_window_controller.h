#pragma once

#include <QPointer>
#include <functional>

#include "app/settings/settings_view.h"

namespace tarnwick {

class AppSettings;
class AppUpdater;
class TabSweeper;
class TarnwickStore;

// The settings window: created on first show, only hidden when closed, brought forward by every
// show. Main thread only.
class SettingsWindowController {
public:
    static constexpr int kWidth = 680;
    static constexpr int kHeight = 480;

    SettingsWindowController(AppSettings& settings, TarnwickStore& store, TabSweeper& tabSweeper,
                             AppUpdater& updater, std::function<bool()> launchStatus,
                             std::function<void(bool)> setLaunchStatus);
    ~SettingsWindowController();
    SettingsWindowController(const SettingsWindowController&) = delete;
    SettingsWindowController& operator=(const SettingsWindowController&) = delete;

    // Creates the window on first use, centred, then shows it and brings it to the front.
    void show();
    // The window once created; nothing before the first show.
    SettingsView* window() const { return window_.data(); }
    // The login item changed elsewhere (the menu): an open window shows the new state.
    void launchStatusChanged();

private:
    SettingsView::Bindings bindings_;
    QPointer<SettingsView> window_;
};

}  // namespace tarnwick
