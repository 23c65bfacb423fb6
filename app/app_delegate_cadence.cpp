// The refresh cadence: which ticks take the full inventory and which only the system's figures,
// and the full refreshes that a window or the tray menu opening brings.
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>

#include "app/app_delegate.h"
#include "core/common/stall_level.h"

namespace tarnwick {

namespace {

// A host that asked for the menu but never says it closed must not hold the full cadence for
// ever: after this long the menu counts as closed.
constexpr auto kMenuOpenAtMost = std::chrono::minutes(2);
// A full run started this recently counts as started at an opening: a window shown by the
// result of a refresh (the dashboard on a first run) needs no second one.
constexpr auto kStartedWithTheOpening = std::chrono::seconds(1);
// A run that ends this soon after the menu opened goes into it even as a pop-up shown here.
constexpr auto kFreshForTheOpening = std::chrono::seconds(3);

// Windows people look at: not tooltips, and not the tray icon's own window where there is one.
bool isViewerWindow(const QWidget* w) {
    if (!w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    if (type == Qt::ToolTip || type == Qt::SplashScreen) return false;
    return qstrcmp(w->metaObject()->className(), "QSystemTrayIconSys") != 0;
}

// Tells the delegate when one of the application's windows is shown.
class ViewerWatch : public QObject {
public:
    ViewerWatch(QObject* menu, std::function<void()> shown)
        : menu_(menu), shown_(std::move(shown)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched != menu_ && watched->isWidgetType() &&
            isViewerWindow(static_cast<QWidget*>(watched))) {
            shown_();
        }
        return false;
    }

private:
    QObject* menu_;  // the tray menu, told by its own signals
    std::function<void()> shown_;
};

}  // namespace

void AppDelegate::watchViewers() {
    QMenu* menu = statusItem_->menu();
    // The tray exports the menu over D-Bus without showing it as a window: the host's
    // AboutToShow comes as the menu's aboutToShow, its closing as aboutToHide.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        menuOpenedAt_ = services_.clock->now();
        refreshForViewer();
    });
    connect(menu, &QMenu::aboutToHide, this, [this] { menuOpenedAt_.reset(); });
    viewerWatch_ = std::make_unique<ViewerWatch>(menu, [this] { refreshForViewer(); });
    qApp->installEventFilter(viewerWatch_.get());
}

bool AppDelegate::menuOpen() const {
    return menuOpenedAt_ && services_.clock->now() - *menuOpenedAt_ < kMenuOpenAtMost;
}

bool AppDelegate::somethingOpen() const {
    if (menuOpen()) return true;
    const QMenu* menu = statusItem_ ? statusItem_->menu() : nullptr;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && (w == menu || isViewerWindow(w))) return true;
    }
    return false;
}

void AppDelegate::tick() {
    // The tick wakes anyway: without the trigger it is one of the times pressure is read, and
    // the next is halfway to the following tick.
    if (pressureRoseSinceLastCheck()) return;
    checkPressureHalfway();
    CadenceInputs in;
    in.now = services_.clock->now();
    const auto& shown = store_->snapshot();
    in.level = shown ? stallLevelFromEngine(shown->advice.level) : StallLevel::ok;
    in.somethingOpen = somethingOpen();
    // Only a full inventory the store still holds counts: after a failure the next run is full.
    if (store_->inventoryAt())
        in.lastFullAt = lastFullStartedAt_ ? lastFullStartedAt_ : store_->inventoryAt();
    in.growthWatching = !store_->growthReadings().empty();
    runEngine(cadence_.next(in));
}

void AppDelegate::refreshForViewer() {
    if (!started_) return;
    if (lastFullStartedAt_ &&
        services_.clock->now() - *lastFullStartedAt_ < kStartedWithTheOpening) {
        return;
    }
    if (fullRunsInFlight_ > 0) {
        fullAgain_ = true;
        return;
    }
    runEngine(RefreshScope::full);
}

void AppDelegate::runEngine(RefreshScope scope) {
    const bool full = scope == RefreshScope::full;
    QPointer<AppDelegate> self(this);
    // Refused while the engine hangs in every run slot: this tick is dropped, and the next one
    // tries again once a run has ended.
    const bool started = engine_->fetchSnapshot(
        settings_->keptProfileNames(), tabSweeperEnabled(), this,
        [self, full](const EngineOutcome& outcome) {
            if (self) self->handleOutcome(outcome, full);
        },
        /*systemOnly=*/!full);
    if (!started) return;
    if (runObserver) runObserver(scope);
    if (full) {
        lastFullStartedAt_ = services_.clock->now();
        ++fullRunsInFlight_;
    }
}

void AppDelegate::handleOutcome(const EngineOutcome& outcome, bool full) {
    if (full) --fullRunsInFlight_;
    if (const auto* error = std::get_if<EngineError>(&outcome)) {
        handleFailure(*error);
    } else {
        const auto& snapshot = std::get<EngineSnapshot>(outcome);
        // The level left ok, or the system ended something for want of memory: what follows
        // needs this moment's consumers, so a full run follows at once and this partial one is
        // not shown.
        const auto& shown = store_->snapshot();
        const bool oomKillsRose = shown && shown->oom_kills && snapshot.oom_kills &&
                                  *snapshot.oom_kills > *shown->oom_kills;
        if (!snapshot.inventory &&
            RefreshCadence::escalates(stallLevelFromEngine(snapshot.advice.level), oomKillsRose)) {
            runEngine(RefreshScope::full);
            return;
        }
        handleSnapshot(snapshot);
    }
    // The tray host shows the menu now: what this run found goes into it at once, not at the
    // next opening. A pop-up of our own takes it too when it opened moments ago: this is the run
    // the opening asked for, and without it the pop-up would show consumers up to a minute old.
    if (statusItem_ && menuOpen()) {
        const bool justOpened = services_.clock->now() - *menuOpenedAt_ < kFreshForTheOpening;
        statusItem_->fillPending(justOpened ? StatusItem::WhileShownHere::fill
                                            : StatusItem::WhileShownHere::wait);
    }
    if (full && fullAgain_ && fullRunsInFlight_ == 0) {
        fullAgain_ = false;
        runEngine(RefreshScope::full);
    }
}

}  // namespace tarnwick
