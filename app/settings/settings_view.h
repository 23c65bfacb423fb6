#pragma once

#include <QWidget>
#include <functional>

class QTabWidget;

namespace tarnwick {

class ActivityTab;
class AppSettings;
class AppUpdater;
class AutomationTab;
class GeneralTab;
class ProtectionTab;
class TabSweeper;
class TarnwickStore;

// The settings window's content: four tabs ("General", "Protection", "Automation", "Activity")
// over the settings, the store and the tab sweeper, and a footer with the version.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    // The tabs in order; `selectedPane` counts from 1 like these.
    enum Pane { general = 1, protection = 2, automation = 3, activity = 4 };

    struct Bindings {
        AppSettings* settings = nullptr;
        TarnwickStore* store = nullptr;
        TabSweeper* tabSweeper = nullptr;
        AppUpdater* updater = nullptr;
        std::function<bool()> launchStatus;
        std::function<void(bool)> setLaunchStatus;
    };

    explicit SettingsView(const Bindings& bindings, QWidget* parent = nullptr);

    int selectedPane() const;
    void setSelectedPane(int pane);

    // Reads state kept outside the application (the login item) again.
    void refreshFromSystem();

    GeneralTab* generalTab() const { return general_; }
    ProtectionTab* protectionTab() const { return protection_; }
    AutomationTab* automationTab() const { return automation_; }
    ActivityTab* activityTab() const { return activity_; }
    QTabWidget* tabs() const { return tabs_; }

private:
    QTabWidget* tabs_ = nullptr;
    GeneralTab* general_ = nullptr;
    ProtectionTab* protection_ = nullptr;
    AutomationTab* automation_ = nullptr;
    ActivityTab* activity_ = nullptr;
};

}  // namespace tarnwick
