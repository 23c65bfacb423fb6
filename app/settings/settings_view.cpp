/*
 * Builds the content of the settings window: four tab pages, each wrapped in its own scrolling
 * area, above a version footer. The constructor creates the pages from the objects in Bindings and
 * adds them in the order of the Pane enum, which the two pane methods rely on to convert between
 * pane numbers and tab indexes. After that the view only switches tabs and passes a refresh on to
 * the general tab, the one page that shows the login item.
 */
#include "app/settings/settings_view.h"

#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/app_version.h"
#include "app/settings/activity_tab.h"
#include "app/settings/automation_tab.h"
#include "app/settings/general_tab.h"
#include "app/settings/protection_tab.h"
#include "app/settings/settings_style.h"

namespace tarnwick {

namespace {

// Each tab scrolls on its own when its content is taller than the window; the scrolling area takes
// the focus (the arrow keys scroll it) and is named after its tab.
QScrollArea* scrolling(QWidget* page, const QString& name) {
    auto* area = new QScrollArea;
    area->setAccessibleName(name);
    // The area takes ownership of the page, so the view's own page pointers stay valid only as
    // long as the tabs live.
    area->setWidget(page);
    // Lets the page follow the width of the area. With the horizontal bar switched off below,
    // anything wider than the window could not be scrolled into view.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

QIcon tabIcon(const QString& name, const QString& fallback, QStyle::StandardPixmap last,
              QStyle* style) {
    // Tries the theme's two names first, then the style's built-in picture. An empty fallback, as
    // the General and Activity tabs pass, goes straight from the first name to the built-in one.
    QIcon icon = settings_style::themeIcon(name, fallback);
    return icon.isNull() ? style->standardIcon(last) : icon;
}

}  // namespace

SettingsView::SettingsView(const Bindings& b, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    tabs_ = new QTabWidget;
    tabs_->setAccessibleName(tr("Settings"));
    // The four pointers in Bindings are null by default and are dereferenced here unchecked, so
    // the caller has to set them all before creating the view.
    general_ = new GeneralTab(*b.settings, *b.updater, b.launchStatus, b.setLaunchStatus);
    protection_ = new ProtectionTab(*b.settings, *b.store);
    automation_ = new AutomationTab(*b.settings, *b.tabSweeper, *b.store);
    activity_ = new ActivityTab(*b.store);
    QStyle* s = style();
    // The order of these four calls must match the Pane enum: a tab inserted or moved here without
    // changing the enum would make selectedPane and setSelectedPane mean the wrong tab.
    tabs_->addTab(scrolling(general_, tr("General")),
                  tabIcon(QStringLiteral("preferences-system"), QString(),
                          QStyle::SP_FileDialogDetailedView, s),
                  tr("General"));
    tabs_->addTab(scrolling(protection_, tr("Protection")),
                  tabIcon(QStringLiteral("security-high"), QStringLiteral("security-medium"),
                          QStyle::SP_DialogApplyButton, s),
                  tr("Protection"));
    tabs_->addTab(scrolling(automation_, tr("Automation")),
                  tabIcon(QStringLiteral("system-run"), QStringLiteral("media-playlist-repeat"),
                          QStyle::SP_BrowserReload, s),
                  tr("Automation"));
    tabs_->addTab(scrolling(activity_, tr("Activity")),
                  tabIcon(QStringLiteral("document-open-recent"), QString(),
                          QStyle::SP_FileDialogInfoView, s),
                  tr("Activity"));
    // The stretch gives the tabs all the spare height, and the footer keeps its natural one.
    layout->addWidget(tabs_, 1);

    auto* footer = new QLabel;
    footer->setTextFormat(Qt::PlainText);
    footer->setText(QStringLiteral("Pellmark ") + appVersion());
    footer->setFont(settings_style::captionFont(footer->font()));
    footer->setAlignment(Qt::AlignHCenter);
    QPalette palette = footer->palette();
    QColor tertiary = palette.color(QPalette::PlaceholderText);
    // Replaces whatever alpha the placeholder colour had with 70 %, which makes the footer fainter
    // than the secondary text.
    tertiary.setAlphaF(0.7f);
    palette.setColor(QPalette::WindowText, tertiary);
    footer->setPalette(palette);
    layout->addWidget(footer);
    setSelectedPane(general);
}

// Tab indexes start at 0 and panes at 1, so index 2 is pane 3, automation.
int SettingsView::selectedPane() const { return tabs_->currentIndex() + 1; }

void SettingsView::setSelectedPane(int pane) {
    // A number outside 1 to 4, such as 0 or 5, is ignored and the current tab stays.
    if (pane >= general && pane <= activity) tabs_->setCurrentIndex(pane - 1);
}

void SettingsView::refreshFromSystem() { general_->refreshLaunchStatus(); }

}  // namespace tarnwick
