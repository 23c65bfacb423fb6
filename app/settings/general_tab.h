#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QButtonGroup;

namespace tarnwick {

class AppSettings;
class AppUpdater;

// The "General" tab: launch at login, updates, what the tray shows, notifications.
class GeneralTab : public QWidget {
    Q_OBJECT
public:
    GeneralTab(AppSettings& settings, AppUpdater& updater, std::function<bool()> launchStatus,
               std::function<void(bool)> setLaunchStatus, QWidget* parent = nullptr);

    // Reads the login item's state again from the system (never from a copy).
    void refreshLaunchStatus();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void syncFromSettings();

    AppSettings& settings_;
    std::function<bool()> launchStatus_;
    std::function<void(bool)> setLaunchStatus_;
    QCheckBox* launchAtLogin_ = nullptr;
    QButtonGroup* menuBarShows_ = nullptr;
    QCheckBox* notifications_ = nullptr;
    QCheckBox* criticalOnly_ = nullptr;
};

}  // namespace tarnwick
