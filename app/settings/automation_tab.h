#pragma once

#include <QWidget>
#include <map>

#include "core/autopilot/autopilot_mode.h"

class QRadioButton;

namespace tarnwick {

class AppSettings;
class TabCleanupSection;
class TabSweeper;
class TarnwickStore;

// The "Automation" tab: the autopilot's mode as a radio group, and the idle-tab cleanup.
class AutomationTab : public QWidget {
    Q_OBJECT
public:
    AutomationTab(AppSettings& settings, TabSweeper& sweeper, TarnwickStore& store,
                  QWidget* parent = nullptr);

    TabCleanupSection* tabCleanup() const { return tabCleanup_; }

    // The line under a mode's title.
    static QString modeDetail(AutopilotMode mode);

private:
    void syncFromSettings();

    AppSettings& settings_;
    std::map<AutopilotMode, QRadioButton*> modeButtons_;
    TabCleanupSection* tabCleanup_ = nullptr;
};

}  // namespace tarnwick
