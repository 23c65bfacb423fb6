/*
 * Lays out four groups of controls, backed by two different sources. Notifications and the tray
 * display live in the settings object: a handler writes a changed value, and the change signal
 * leads to syncFromSettings, which sets these controls again. Launch at login has no stored copy
 * here; it is read and written through the two functions passed in, and refreshLaunchStatus shows
 * the answer. Both refreshes run at the end of the constructor, once the controls they touch
 * exist.
 */
#include "app/settings/general_tab.h"

#include <QCoreApplication>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/app_updater.h"
#include "app/settings/app_settings.h"
#include "app/settings/settings_style.h"
#include "core/common/platform_words.h"

namespace tarnwick {

namespace {

// A free function has no tr() of its own, so the context "GeneralTab" is named by hand to keep
// these texts with the tab's other translations.
QString menuBarDisplayTitle(MenuBarDisplay display) {
    switch (display) {
        case MenuBarDisplay::memoryUsed:
            return QCoreApplication::translate("GeneralTab", "Memory used");
        case MenuBarDisplay::diskSpill:
            return QCoreApplication::translate("GeneralTab", "Spilled to disk");
        case MenuBarDisplay::iconOnly:
            return QCoreApplication::translate("GeneralTab", "Icon only");
    }
    return {};
}

QCheckBox* namedCheckBox(const QString& text) {
    auto* box = new QCheckBox(text);
    box->setAccessibleName(text);
    return box;
}

}  // namespace

// Either function may be empty: without a status function the login box shows as off, and without
// a setter a click changes nothing outside. The settings and the updater are held by reference and
// must outlive the tab.
GeneralTab::GeneralTab(AppSettings& settings, AppUpdater& updater,
                       std::function<bool()> launchStatus,
                       std::function<void(bool)> setLaunchStatus, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      launchStatus_(std::move(launchStatus)),
      setLaunchStatus_(std::move(setLaunchStatus)) {
    auto* layout = new QVBoxLayout(this);

    auto* login = new QGroupBox;
    auto* loginLayout = new QVBoxLayout(login);
    launchAtLogin_ = namedCheckBox(tr("Launch at login"));
    loginLayout->addWidget(launchAtLogin_);
    layout->addWidget(login);
    // The box shows what the system reports, not what was clicked. If the user ticks it and the
    // setter has no effect, the status is still false and the refresh unticks it again.
    connect(launchAtLogin_, &QCheckBox::toggled, this, [this](bool on) {
        if (setLaunchStatus_) setLaunchStatus_(on);
        refreshLaunchStatus();
    });

    auto* updates = new QGroupBox(tr("Updates"));
    auto* updatesLayout = new QVBoxLayout(updates);
    if (updater.hasController()) {
        auto* checkNow = new QPushButton(tr("Check now"));
        checkNow->setAccessibleName(checkNow->text());
        checkNow->setEnabled(updater.canCheckForUpdates());
        connect(checkNow, &QPushButton::clicked, this, [&updater] { updater.checkForUpdates(); });
        updatesLayout->addWidget(checkNow);
    } else {
        updatesLayout->addWidget(
            settings_style::secondaryLabel(tr("Updates are configured in release builds.")));
    }
    layout->addWidget(updates);

    // The picker is a row of choices rather than a drop-down list: all three are seen at once, and
    // each is a control of its own for screen readers.
    const QString trayPlace = settings_style::capitalized(platformWords().trayPlace);
    auto* menuBar = new QGroupBox(trayPlace);
    auto* menuBarLayout = new QVBoxLayout(menuBar);
    const QString pickerTitle = trayPlace + tr(" shows");
    auto* picker = new QGroupBox(pickerTitle);
    picker->setFlat(true);
    picker->setAccessibleName(pickerTitle);
    auto* pickerLayout = new QHBoxLayout(picker);
    menuBarShows_ = new QButtonGroup(this);
    for (const MenuBarDisplay display : kAllMenuBarDisplays) {
        auto* choice = new QRadioButton(menuBarDisplayTitle(display));
        choice->setAccessibleName(choice->text());
        // The enum value serves as the button's id, so the handler below can cast the id back:
        // diskSpill is 1, and id 1 becomes diskSpill. Ids from 0 up also stay clear of -1, which
        // QButtonGroup takes as a request to pick an id itself.
        menuBarShows_->addButton(choice, static_cast<int>(display));
        pickerLayout->addWidget(choice);
    }
    pickerLayout->addStretch(1);
    menuBarLayout->addWidget(picker);
    layout->addWidget(menuBar);
    // Fires for the button going off as well as the one going on; only the latter names the new
    // choice. The comparison also stops a write when syncFromSettings moves the selection, because
    // the group sends this signal even while the button's own signals are blocked.
    connect(menuBarShows_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked) return;
        const auto display = static_cast<MenuBarDisplay>(id);
        if (display != settings_.menuBarDisplay()) settings_.setMenuBarDisplay(display);
    });

    auto* notifications = new QGroupBox(tr("Notifications"));
    auto* notificationsLayout = new QVBoxLayout(notifications);
    notifications_ = namedCheckBox(tr("Notifications"));
    criticalOnly_ = namedCheckBox(tr("Only when critical"));
    notificationsLayout->addWidget(notifications_);
    notificationsLayout->addWidget(criticalOnly_);
    layout->addWidget(notifications);
    connect(notifications_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != settings_.notificationsEnabled()) settings_.setNotificationsEnabled(on);
    });
    connect(criticalOnly_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != settings_.criticalNotificationsOnly()) settings_.setCriticalNotificationsOnly(on);
    });

    layout->addStretch(1);

    // One sync serves all three signals. It sets these controls from the settings in full, so it
    // doesn't matter which value changed or in what order the signals arrive.
    connect(&settings_, &AppSettings::notificationsEnabledChanged, this,
            &GeneralTab::syncFromSettings);
    connect(&settings_, &AppSettings::criticalNotificationsOnlyChanged, this,
            &GeneralTab::syncFromSettings);
    connect(&settings_, &AppSettings::menuBarDisplayChanged, this, &GeneralTab::syncFromSettings);
    syncFromSettings();
    refreshLaunchStatus();
}

void GeneralTab::refreshLaunchStatus() {
    // The toggled handler calls this method, so an unblocked setChecked would run the setter again
    // with the value just read, and then refresh once more.
    const QSignalBlocker block(launchAtLogin_);
    launchAtLogin_->setChecked(launchStatus_ && launchStatus_());
}

void GeneralTab::showEvent(QShowEvent* event) {
    // The login item can be changed outside the application while the tab is hidden, so the state
    // is read again on show.
    refreshLaunchStatus();
    QWidget::showEvent(event);
}

void GeneralTab::syncFromSettings() {
    {
        const QSignalBlocker block(notifications_);
        notifications_->setChecked(settings_.notificationsEnabled());
    }
    {
        const QSignalBlocker block(criticalOnly_);
        criticalOnly_->setChecked(settings_.criticalNotificationsOnly());
    }
    // Greyed out while notifications are off, keeping its value.
    criticalOnly_->setEnabled(settings_.notificationsEnabled());
    // Compares ids rather than positions, so the order of the buttons in the group has no bearing
    // on which one is checked.
    for (QAbstractButton* choice : menuBarShows_->buttons()) {
        const QSignalBlocker block(choice);
        choice->setChecked(menuBarShows_->id(choice) ==
                           static_cast<int>(settings_.menuBarDisplay()));
    }
}

}  // namespace tarnwick
