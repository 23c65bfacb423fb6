#include "app/dashboard/dashboard_window.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/app_version.h"
#include "app/dashboard/dashboard_header.h"
#include "app/dashboard/welcome_card.h"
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
                                 std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent, Qt::Window),
      store_(store),
      defaults_(defaults),
      clock_(std::move(clock)),
      openSettings_(std::move(openSettings)) {
    setObjectName(QString::fromLatin1(kIdentifier));
    setWindowTitle(QStringLiteral("Pellmark"));
    setMinimumSize(1000, 640);
    resize(kWidth, kHeight);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(28, 20, 28, 0);
    outer->setSpacing(12);

    // The page picker, a segmented pair of buttons at the top left.
    auto* picker = new QHBoxLayout();
    picker->setSpacing(0);
    pagePicker_ = new QButtonGroup(this);
    pagePicker_->setExclusive(true);
    for (auto [page, title] :
         {std::pair{Page::memory, "Memory"}, std::pair{Page::background, "Background"}}) {
        auto* button = new QPushButton(QString::fromLatin1(title), this);
        button->setCheckable(true);
        button->setChecked(page == Page::memory);
        button->setFixedWidth(105);
        pagePicker_->addButton(button, static_cast<int>(page));
        picker->addWidget(button);
    }
    picker->addStretch();
    outer->addLayout(picker);
    // Toggled, not clicked: assistive technologies check the segment without a click.
    connect(pagePicker_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked) showPage(static_cast<Page>(id));
    });

    sections_ = new QStackedWidget(this);
    memorySection_ = new QWidget(sections_);
    auto* column = new QVBoxLayout(memorySection_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    backgroundPage_ = new QLabel(QStringLiteral("Background"), sections_);
    sections_->addWidget(memorySection_);
    sections_->addWidget(backgroundPage_);
    outer->addWidget(sections_, 1);

    if (!defaults_.boolValue(keys::hasSeenWelcome).value_or(false)) {
        welcome_ = new WelcomeCard(
            [this] {
                defaults_.setBool(keys::hasSeenWelcome, true);
                welcome_->hide();
            },
            memorySection_);
        column->addWidget(welcome_);
    }

    pages_ = new QStackedWidget(memorySection_);
    loadingPage_ = new QWidget(pages_);
    {
        auto* l = new QVBoxLayout(loadingPage_);
        auto* busy = new QProgressBar(loadingPage_);
        busy->setRange(0, 0);  // a busy indicator
        busy->setMaximumWidth(160);
        l->addStretch();
        l->addWidget(busy, 0, Qt::AlignCenter);
        l->addStretch();
    }
    errorPage_ = new QWidget(pages_);
    {
        auto* l = new QVBoxLayout(errorPage_);
        l->setContentsMargins(40, 40, 40, 40);
        auto* title = new QLabel(QStringLiteral("The engine is not responding"), errorPage_);
        QFont f = title->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.25);
        title->setFont(f);
        errorText_ = new QLabel(errorPage_);
        errorText_->setObjectName(QStringLiteral("errorText"));
        errorText_->setWordWrap(true);
        errorText_->setAlignment(Qt::AlignCenter);
        errorText_->setForegroundRole(QPalette::PlaceholderText);
        auto* retry = new QPushButton(QStringLiteral("Try again"), errorPage_);
        connect(retry, &QPushButton::clicked, this, [this] { askForRefresh(store_); });
        l->addStretch();
        l->addWidget(title, 0, Qt::AlignCenter);
        l->addWidget(errorText_);
        l->addWidget(retry, 0, Qt::AlignCenter);
        l->addStretch();
    }
    memoryPage_ = new QWidget(pages_);
    {
        auto* l = new QVBoxLayout(memoryPage_);
        l->setContentsMargins(0, 0, 0, 0);
        header_ = new DashboardHeader([this] { askForRefresh(store_); },
                                      [this] {
                                          if (openSettings_) openSettings_();
                                      },
                                      memoryPage_);
        l->addWidget(header_);
        memoryContent_ = new QWidget(memoryPage_);
        memoryContent_->setObjectName(QStringLiteral("memoryContent"));
        l->addWidget(memoryContent_, 1);
    }
    pages_->addWidget(loadingPage_);
    pages_->addWidget(errorPage_);
    pages_->addWidget(memoryPage_);
    column->addWidget(pages_, 1);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setFixedHeight(1);
    outer->addWidget(rule);
    auto* footer = new QHBoxLayout();
    auto* version = new QLabel(QStringLiteral("Pellmark ") + appVersion(), this);
    version->setForegroundRole(QPalette::PlaceholderText);
    footerUpdated_ = new QLabel(this);
    footerUpdated_->setObjectName(QStringLiteral("updatedText"));
    footerUpdated_->setForegroundRole(QPalette::PlaceholderText);
    footer->addWidget(version);
    footer->addStretch();
    footer->addWidget(footerUpdated_);
    outer->addLayout(footer);

    // The footer's age ticks every second, but only while the window is on screen.
    footerTimer_ = new QTimer(this);
    footerTimer_->setInterval(1000);
    connect(footerTimer_, &QTimer::timeout, this, &DashboardWindow::refreshFooter);

    connect(&store_, &TarnwickStore::snapshotChanged, this, &DashboardWindow::refreshFromStore);
    connect(&store_, &TarnwickStore::errorChanged, this, &DashboardWindow::refreshFromStore);
    refreshFromStore();
}

DashboardWindow::~DashboardWindow() = default;

void DashboardWindow::showPage(Page page) {
    if (auto* button = pagePicker_->button(static_cast<int>(page))) button->setChecked(true);
    sections_->setCurrentWidget(page == Page::memory ? memorySection_ : backgroundPage_);
}

DashboardWindow::Page DashboardWindow::page() const {
    return sections_->currentWidget() == backgroundPage_ ? Page::background : Page::memory;
}

void DashboardWindow::setBackgroundPage(QWidget* content) {
    const bool showing = page() == Page::background;
    QWidget* placeholder = backgroundPage_;
    backgroundPage_ = content;
    sections_->insertWidget(1, content);
    sections_->removeWidget(placeholder);
    placeholder->deleteLater();
    if (!showing) sections_->setCurrentWidget(memorySection_);
}

void DashboardWindow::setConfirmSheet(std::unique_ptr<ConfirmSheet> sheet) {
    sheet_ = std::move(sheet);
}

void DashboardWindow::setMenuButton(std::function<void(QPoint)> showMenu) {
    header_->setMenuButton(std::move(showMenu));
}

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
    if (const auto& snapshot = store_.snapshot()) {
        header_->show(*snapshot);
        pages_->setCurrentWidget(memoryPage_);
    } else if (const auto& error = store_.error()) {
        errorText_->setText(*error);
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
