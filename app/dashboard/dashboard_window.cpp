#include "app/dashboard/dashboard_window.h"

#include <algorithm>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/app_version.h"
#include "app/background/background_view.h"
#include "app/dashboard/background_placeholder.h"
#include "app/dashboard/consumer_table.h"
#include "app/dashboard/dashboard_flows.h"
#include "app/dashboard/dashboard_header.h"
#include "app/dashboard/dashboard_style.h"
#include "app/dashboard/error_page.h"
#include "app/dashboard/free_up_panel.h"
#include "app/dashboard/history_page.h"
#include "app/dashboard/memory_page.h"
#include "app/dashboard/welcome_card.h"
#include "app/platform/accessible_roles.h"
#include "app/platform/locator.h"
#include "app/platform/window_keys.h"
#include "app/settings/settings_keys.h"
#include "app/tarnwick_store.h"

namespace tarnwick {

namespace {

constexpr int kWidth = 1140;
constexpr int kHeight = 720;
// Small enough for an 800×600 screen with a panel: the pages scroll or give up width below their
// comfortable size.
constexpr int kMinimumWidth = 640;
constexpr int kMinimumHeight = 440;

void askForRefresh(TarnwickStore& store) {
    if (store.requestRefresh) store.requestRefresh();
}

}  // namespace

DashboardWindow::DashboardWindow(TarnwickStore& store, ActionRunner& runner, UserDefaults& defaults,
                                 std::shared_ptr<const Clock> clock, const InputTracker& input,
                                 Services services, QWidget* parent)
    : QWidget(parent, Qt::Window),
      store_(store),
      defaults_(defaults),
      clock_(std::move(clock)),
      sheet_(services.trace, input) {
    setObjectName(QString::fromLatin1(kIdentifier));
    setWindowTitle(QStringLiteral("Pellmark"));
    setAccessibleName(QStringLiteral("Pellmark"));
    setAccessibleRole(this, QAccessible::Window);
    WindowKeys::closesWithKeys(this);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kWidth, kHeight);

    if (!services.fetch) services.fetch = systemProcessFetch(services.tools, services.selfPid);
    if (!services.locator)
        services.locator = makeDesktopLocator(services.tools.facts, services.selfPid);
    auto confirm = [this](DashboardConfirm kind, const std::string& title,
                          const std::string& message, ConfirmSheet::Continuation then) {
        return presentConfirm(kind, title, message, std::move(then));
    };
    flows_ = new DashboardFlows(
        store_, runner, confirm,
        [this](const std::string& button) { return sheet_.rowButtonCause(button); },
        services.locator, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 20, 0, 0);
    column->setSpacing(0);

    auto* pickerLine = new QHBoxLayout();
    pickerLine->setContentsMargins(28, 0, 28, 4);
    picker_ = new PagePicker(this);
    pickerLine->addWidget(picker_);
    pickerLine->addStretch();
    column->addLayout(pickerLine);

    pages_ = new QStackedWidget(this);
    loadingPage_ = new LoadingPage(pages_);
    errorPage_ = new ErrorPage(pages_);
    memoryPage_ = new MemoryPage(store_, defaults_, services.fetch, pages_);
    if (services.jobs) {
        backgroundPage_ =
            new BackgroundPage(runner, services.jobs, confirm, std::move(services.desktop), pages_);
    } else {
        backgroundPage_ = new BackgroundPlaceholder(pages_);
    }
    pages_->addWidget(loadingPage_);
    pages_->addWidget(errorPage_);
    pages_->addWidget(memoryPage_);
    pages_->addWidget(backgroundPage_);
    historyPage_ = new HistoryPage(services.history, clock_, pages_);
    pages_->addWidget(historyPage_);
    column->addWidget(pages_, 1);

    // Every button of the memory page, connected once: the widget says what was asked, the
    // flows confirm it and hand it to the action runner.
    const DashboardHeader* header = memoryPage_->header();
    connect(header, &DashboardHeader::refreshRequested, this, [this] { askForRefresh(store_); });
    connect(header, &DashboardHeader::settingsRequested, this, &DashboardWindow::settingsRequested);
    connect(header, &DashboardHeader::menuRequested, this, &DashboardWindow::menuRequested);
    connect(errorPage_, &ErrorPage::retryRequested, this, [this] { askForRefresh(store_); });
    connect(memoryPage_->panel(), &FreeUpPanel::closeRequested, flows_,
            &DashboardFlows::closeAction);
    const ConsumerTable* table = memoryPage_->table();
    connect(table, &ConsumerTable::endRequested, flows_, &DashboardFlows::endProcesses);
    connect(table, &ConsumerTable::endTabsRequested, flows_, &DashboardFlows::endTabs);
    connect(table, &ConsumerTable::removeRequested, flows_, &DashboardFlows::remove);
    connect(table, &ConsumerTable::stopRequested, flows_, &DashboardFlows::stop);
    connect(table, &ConsumerTable::locateRequested, flows_, &DashboardFlows::locate);
    connect(flows_, &DashboardFlows::lastResultChanged, memoryPage_,
            [this](const QString& text) { memoryPage_->setLastResult(text); });
    connect(picker_, &PagePicker::pageChanged, this, [this] { refreshFromStore(); });
    // The header's shortcuts belong to the window, so they work on every page.
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { askForRefresh(store_); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { Q_EMIT settingsRequested(); });
    // Ctrl+F: the filter of the page on screen.
    addShortcut(QKeySequence::Find, [this] {
        if (currentPage() == memoryPage_) memoryPage_->focusFilter();
        auto* page = qobject_cast<BackgroundPage*>(backgroundPage_);
        if (page && currentPage() == backgroundPage_) page->view().focusFilter();
    });

    auto* rule = new QWidget(this);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::Window, toQColor(Palette::hairline, rulePalette));
    rule->setPalette(rulePalette);
    column->addWidget(rule);
    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(28, 4, 28, 6);
    auto* version = new QLabel(QStringLiteral("Pellmark ") + appVersion(), this);
    styleLabel(version, 10, QFont::Normal, tertiaryColor(palette()));
    footerUpdated_ = new QLabel(this);
    footerUpdated_->setObjectName(QStringLiteral("updatedText"));
    footerUpdated_->setFont(digitsFont(font(), 10));
    QPalette footerPalette = footerUpdated_->palette();
    footerPalette.setColor(QPalette::WindowText, tertiaryColor(footerPalette));
    footerUpdated_->setPalette(footerPalette);
    footer->addWidget(version);
    footer->addStretch();
    footer->addWidget(footerUpdated_);
    column->addLayout(footer);

    // The footer's age ticks every second, but only while the window is on screen.
    footerTimer_ = new QTimer(this);
    footerTimer_->setInterval(1000);
    connect(footerTimer_, &QTimer::timeout, this, &DashboardWindow::refreshFooter);

    // An ingest announces its sample last, so the page is drawn once per ingest; a failed
    // refresh announces only the lost snapshot and the error.
    connect(&store_, &TarnwickStore::historyChanged, this, &DashboardWindow::refreshFromStore);
    auto whenLost = [this] {
        if (!store_.snapshot()) refreshFromStore();
    };
    connect(&store_, &TarnwickStore::snapshotChanged, this, whenLost);
    connect(&store_, &TarnwickStore::errorChanged, this, whenLost);
    refreshFromStore();
}

DashboardWindow::~DashboardWindow() = default;

void DashboardWindow::addShortcut(const QKeySequence& key, std::function<void()> then) {
    auto* shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, std::move(then));
}

void DashboardWindow::showMenuButton() {
    if (menuShortcut_) return;
    memoryPage_->header()->showMenuButton();
    // The menu button stands in for the tray, which this desktop does not have.
    if (WelcomeCard* card = memoryPage_->welcomeCard()) card->setWithoutTray();
    menuShortcut_ = true;
    addShortcut(QKeySequence(Qt::Key_F10), [this] {
        // Under the header's button where it shows, else under the window's top right corner.
        if (currentPage() == memoryPage_) {
            memoryPage_->header()->requestMenu();
        } else {
            Q_EMIT menuRequested(mapToGlobal(QPoint(width() - 240, 48)));
        }
    });
}

void DashboardWindow::showPage(DashboardPage page) { picker_->setPage(page); }

QWidget* DashboardWindow::currentPage() const { return pages_->currentWidget(); }

void DashboardWindow::showAndActivate() {
    if (!frameRestored_) {
        frameRestored_ = true;
        const QVariant saved = defaults_.raw(keys::dashboardFrame);
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        const bool restored =
            saved.typeId() == QMetaType::QByteArray && restoreGeometry(saved.toByteArray());
        // A frame saved on a larger or another screen is not used where it would not be seen.
        if (!restored || (area.isValid() && !area.contains(geometry()))) {
            QSize size(kWidth, kHeight);
            // Room for the title bar and borders the window manager adds.
            if (area.isValid()) size = size.boundedTo(area.size() - QSize(16, 48));
            resize(size.expandedTo(minimumSize()));
            if (area.isValid()) {
                const QPoint centred = area.center() - rect().center();
                move(std::max(centred.x(), area.left()), std::max(centred.y(), area.top()));
            }
        }
    }
    show();
    raise();
    activateWindow();
}

QMessageBox* DashboardWindow::presentConfirm(DashboardConfirm kind, const std::string& title,
                                             const std::string& message,
                                             ConfirmSheet::Continuation then) {
    if (!isVisible()) return nullptr;
    return sheet_.present(*this, kind, title, message, std::move(then));
}

QString DashboardWindow::updatedText(std::optional<WallTime> updatedAt, WallTime now) {
    if (!updatedAt) return {};
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *updatedAt).count();
    if (seconds < 2) return QStringLiteral("live");
    return QString::number(seconds) + tr("s ago");
}

void DashboardWindow::refreshFromStore() {
    if (picker_->page() == DashboardPage::background) {
        pages_->setCurrentWidget(backgroundPage_);
    } else if (picker_->page() == DashboardPage::history) {
        // The history has its own source and is read whether or not the engine answers; it
        // reads what is new itself, once the refresh has reached the file.
        pages_->setCurrentWidget(historyPage_);
    } else if (store_.snapshot()) {
        // The page is drawn only while the window is on screen; showing it draws it at once.
        if (isVisible()) memoryPage_->refresh();
        pages_->setCurrentWidget(memoryPage_);
    } else if (const auto& error = store_.error()) {
        if (store_.engineSearched().isEmpty()) {
            errorPage_->setError(*error);
        } else {
            errorPage_->setEngineMissing(store_.engineSearched());
        }
        pages_->setCurrentWidget(errorPage_);
    } else {
        pages_->setCurrentWidget(loadingPage_);
    }
    refreshFooter();
}

void DashboardWindow::refreshFooter() {
    footerUpdated_->setText(updatedText(store_.updatedAt(), clock_->now()));
}

void DashboardWindow::saveFrame() {
    QSettings& settings = defaults_.settings();
    settings.setValue(keys::dashboardFrame, saveGeometry());
    settings.sync();
}

void DashboardWindow::showEvent(QShowEvent* event) {
    refreshFromStore();
    memoryPage_->scrollToTop();
    refreshFooter();
    footerTimer_->start();
    QWidget::showEvent(event);
}

void DashboardWindow::hideEvent(QHideEvent* event) {
    footerTimer_->stop();
    QWidget::hideEvent(event);
}

void DashboardWindow::closeEvent(QCloseEvent* event) {
    // Kept when closed: only hidden, and nothing stays highlighted.
    saveFrame();
    store_.setHoveredPids({});
    event->accept();
}

}  // namespace tarnwick
