#include "app/dashboard/dashboard_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/app_version.h"
#include "app/dashboard/background_placeholder.h"
#include "app/dashboard/dashboard_flows.h"
#include "app/dashboard/dashboard_header.h"
#include "app/dashboard/dashboard_style.h"
#include "app/dashboard/error_page.h"
#include "app/dashboard/memory_page.h"
#include "app/platform/locator.h"
#include "app/settings/settings_keys.h"
#include "app/tarnwick_store.h"

namespace tarnwick {

namespace {

constexpr int kWidth = 1140;
constexpr int kHeight = 720;

void askForRefresh(TarnwickStore& store) {
    if (store.requestRefresh) store.requestRefresh();
}

}  // namespace

DashboardWindow::DashboardWindow(TarnwickStore& store, UserDefaults& defaults,
                                 std::shared_ptr<const Clock> clock,
                                 std::function<void()> openSettings, QWidget* parent,
                                 Services services)
    : QWidget(parent, Qt::Window),
      store_(store),
      defaults_(defaults),
      clock_(std::move(clock)),
      openSettings_(std::move(openSettings)) {
    setObjectName(QString::fromLatin1(kIdentifier));
    setWindowTitle(QStringLiteral("Pellmark"));
    setAccessibleName(QStringLiteral("Pellmark"));
    setMinimumSize(1000, 640);
    resize(kWidth, kHeight);

    if (!services.fetch)
        services.fetch = systemProcessFetch(store_.processTools(), store_.selfPid());
    if (!services.locator) {
        services.locator = makeDesktopLocator(store_.processTools().facts, store_.selfPid());
    }
    flows_ = new DashboardFlows(
        store_,
        [this](DashboardConfirm kind, const std::string& title, const std::string& message,
               ConfirmSheet::Continuation then) {
            return presentConfirm(kind, title, message, std::move(then));
        },
        [this](const std::string& button) {
            if (sheet_) return sheet_->rowButtonCause(button);
            return ActionCause::rowButton(button, std::nullopt, frontmostAppIdentifier(), 0);
        },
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
    errorPage_ = new ErrorPage([this] { askForRefresh(store_); }, pages_);
    MemoryPage::Callbacks callbacks;
    callbacks.refresh = [this] { askForRefresh(store_); };
    callbacks.openSettings = [this] {
        Q_EMIT settingsRequested();
        if (openSettings_) openSettings_();
    };
    callbacks.onClose = [this](const EngineAction& a) { flows_->closeAction(a); };
    callbacks.table.onStop = [this](const EngineConsumer& c) { flows_->stop(c); };
    callbacks.table.onEnd = [this](const ProcessRow& r, const std::string& app) {
        flows_->endProcess(r, app);
    };
    callbacks.table.onEndAll = [this](const std::vector<ProcessRow>& r, const std::string& app) {
        flows_->endAll(r, app);
    };
    callbacks.table.onEndTabs = [this](const std::vector<ProcessRow>& r, const std::string& app) {
        flows_->endTabs(r, app);
    };
    callbacks.table.onRemove = [this](const ConsumerGroup& g) { flows_->remove(g); };
    callbacks.table.onLocate = [this](const std::vector<std::int32_t>& p) { flows_->locate(p); };
    memoryPage_ = new MemoryPage(store_, defaults_, services.fetch, std::move(callbacks), pages_);
    backgroundPage_ = new BackgroundPlaceholder(pages_);
    pages_->addWidget(loadingPage_);
    pages_->addWidget(errorPage_);
    pages_->addWidget(memoryPage_);
    pages_->addWidget(backgroundPage_);
    column->addWidget(pages_, 1);
    connect(flows_, &DashboardFlows::lastResultChanged, this,
            [this](const QString& text) { memoryPage_->setLastResult(text); });
    connect(picker_, &PagePicker::pageChanged, this, [this] { refreshFromStore(); });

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

void DashboardWindow::setConfirmSheet(std::unique_ptr<ConfirmSheet> sheet) {
    sheet_ = std::move(sheet);
}

void DashboardWindow::setMenuButton(std::function<void(QPoint)> showMenu) {
    memoryPage_->header()->setMenuButton(std::move(showMenu));
}

void DashboardWindow::setBackgroundPage(QWidget* page) {
    if (!page) return;
    const bool shown = pages_->currentWidget() == backgroundPage_;
    pages_->removeWidget(backgroundPage_);
    discardLater(backgroundPage_);
    backgroundPage_ = page;
    pages_->addWidget(page);
    if (shown) pages_->setCurrentWidget(page);
}

void DashboardWindow::showPage(DashboardPage page) { picker_->setPage(page); }

QWidget* DashboardWindow::currentPage() const { return pages_->currentWidget(); }

void DashboardWindow::showAndActivate() {
    if (!frameRestored_) {
        frameRestored_ = true;
        const QVariant saved = defaults_.raw(keys::dashboardFrame);
        if (saved.typeId() != QMetaType::QByteArray || !restoreGeometry(saved.toByteArray())) {
            resize(kWidth, kHeight);
            if (const QScreen* screen = QGuiApplication::primaryScreen()) {
                move(screen->availableGeometry().center() - rect().center());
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
    if (!sheet_ || !isVisible()) return nullptr;
    return sheet_->present(*this, kind, title, message, std::move(then));
}

QString DashboardWindow::updatedText(std::optional<WallTime> updatedAt, WallTime now) {
    if (!updatedAt) return {};
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *updatedAt).count();
    if (seconds < 2) return QStringLiteral("live");
    return QString::number(seconds) + QStringLiteral("s ago");
}

void DashboardWindow::refreshFromStore() {
    if (picker_->page() == DashboardPage::background) {
        pages_->setCurrentWidget(backgroundPage_);
    } else if (store_.snapshot()) {
        // The page is drawn only while the window is on screen; showing it draws it at once.
        if (isVisible()) memoryPage_->refresh();
        pages_->setCurrentWidget(memoryPage_);
    } else if (const auto& error = store_.error()) {
        errorPage_->setError(*error);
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
