/*
 * Shows the autopilot modes as radio buttons, with the tab cleanup section below them. The
 * settings object holds the chosen mode: a click writes to it, its change signal runs
 * syncFromSettings, and that moves the buttons to match. The constructor builds the buttons first
 * and syncs last, since a new radio button starts unchecked.
 */
#include "app/settings/automation_tab.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/settings/app_settings.h"
#include "app/settings/settings_style.h"
#include "app/settings/tab_cleanup_section.h"

namespace tarnwick {

QString AutomationTab::modeDetail(AutopilotMode mode) {
    switch (mode) {
        case AutopilotMode::off:
            return tr("Nothing closes unless you choose Close.");
        case AutopilotMode::askFirst:
            return tr("Get a notification and choose whether to close it.");
        case AutopilotMode::automatic:
            return tr("Close eligible leftover browsers during memory pressure.");
    }
    return {};
}

AutomationTab::AutomationTab(AppSettings& settings, TabSweeper& sweeper, TarnwickStore& store,
                             QWidget* parent)
    : QWidget(parent), settings_(settings) {
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral(
        "Pellmark never closes anything on its own unless you choose a mode below."));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* modes = new QGroupBox(tr("Automation mode"));
    modes->setAccessibleName(modes->title());
    auto* modesLayout = new QVBoxLayout(modes);
    auto* group = new QButtonGroup(this);
    for (const AutopilotMode mode : kAllAutopilotModes) {
        const QString modeTitle = QString::fromUtf8(title(mode).data(), title(mode).size());
        auto* button = new QRadioButton(modeTitle);
        button->setAccessibleName(modeTitle);
        button->setAccessibleDescription(modeDetail(mode));
        auto* detail = settings_style::secondaryLabel(modeDetail(mode), true);
        detail->setIndent(24);
        group->addButton(button);
        modesLayout->addWidget(button);
        modesLayout->addWidget(detail);
        modeButtons_[mode] = button;
        // A switch from off to askFirst toggles two buttons, so this runs for both. The one going
        // off has checked false and is ignored; the other stores its mode, unless the settings
        // hold it already.
        connect(button, &QRadioButton::toggled, this, [this, mode](bool checked) {
            if (checked && settings_.autopilotMode() != mode) settings_.setAutopilotMode(mode);
        });
    }
    layout->addWidget(modes);

    tabCleanup_ = new TabCleanupSection(sweeper, store);
    layout->addWidget(tabCleanup_);
    layout->addStretch(1);

    connect(&settings_, &AppSettings::autopilotModeChanged, this, &AutomationTab::syncFromSettings);
    syncFromSettings();
}

void AutomationTab::syncFromSettings() {
    for (const auto& [mode, button] : modeButtons_) {
        // Keeps setChecked(true) from coming back through the toggled handler. In an exclusive
        // group setChecked(false) on the checked button does nothing; the old button goes off when
        // the new one is checked.
        const QSignalBlocker block(button);
        button->setChecked(mode == settings_.autopilotMode());
    }
}

}  // namespace tarnwick
