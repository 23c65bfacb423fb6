/*
 * Wires the application's long-lived objects together, then lets each engine result flow through
 * them in one fixed sequence. The constructor builds the services in dependency order and
 * `start()` sets them going: it first makes sure no other copy runs, then shows the tray icon,
 * releases held notices and begins the refreshes. A result ends in either `handleSnapshot`, which
 * feeds the store before everything that reads from it, or `handleFailure`, which clears the
 * current snapshot and shows the reason. Windows are built on first use and borrow the delegate's
 * objects by reference, so the destructor removes them before those objects go.
 */
#include "app/app_delegate.h"

#include "app/platform/accessible_roles.h"

#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <utility>

#include "app/background/background_page.h"
#include "app/dashboard/dashboard_window.h"
#include "app/platform/file_reveal.h"
#include "app/settings/settings_keys.h"
#include "app/settings/settings_window_controller.h"
#include "app/tray/status_look.h"
#include "core/common/stall_level.h"
#include "core/policy/single_instance.h"

namespace tarnwick {

// Only builds and connects: no refresh runs and the history stays unopened until `start()`. The
// order matters, because later objects take references to earlier ones, as the runner does to the
// store and the sweeper to the settings store.
AppDelegate::AppDelegate(AppServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    // Both callbacks are in place before `AppSettings` is built on top of the defaults, so a
    // problem met by that first reader is already reported. Notices raised this early are held
    // until `start()` releases them.
    defaults_ = std::make_unique<UserDefaults>(*services_.settings);
    defaults_->onSaveFailed = [this](const QString& problem) { reportSettingsProblem(problem); };
    defaults_->onSetAside = [this](const UnreadableSettings& unreadable) {
        log(unreadable.logLine());
        tellAboutSettings(unreadable.notice());
    };
    settings_ = std::make_unique<AppSettings>(*defaults_);
    store_ = std::make_unique<TarnwickStore>(TarnwickStore::Services{
        services_.tools.signals, services_.log, services_.clock, services_.ledgerFile});
    *services_.traceFailed = [self = QPointer<AppDelegate>(this)](const std::string& problem) {
        // From the worker that wrote: the telling happens on the main thread.
        QMetaObject::invokeMethod(qApp, [self, text = QString::fromStdString(problem)] {
            // The check belongs inside the queued call: the delegate can be destroyed between the
            // worker's report and its turn on the main thread.
            if (!self) return;
            self->reportFileProblem(
                tr("Pellmark could not write its record of what it ended (%1).").arg(text));
        });
    };
    connect(store_.get(), &TarnwickStore::saveFailed, this, [this](const QString& problem) {
        reportFileProblem(tr("Pellmark could not save its record of stalls and actions (%1). It "
                             "keeps counting until it quits.")
                              .arg(problem));
    });
    // Without a history file both pointers stay null, so each later use has to test for that.
    if (!services_.historyFile.empty()) {
        history_ =
            std::make_unique<HistoryService>(services_.historyFile, services_.log, services_.clock);
        historyRecorder_ = std::make_unique<HistoryRecorder>(*store_, *history_, services_.clock);
        connect(history_.get(), &HistoryService::problem, this, &AppDelegate::reportHistoryProblem);
    }
    runner_ = std::make_unique<ActionRunner>(
        *store_, ActionRunner::Services{services_.tools, services_.trace, services_.selfPid});
    engine_ = std::make_unique<EngineClient>(services_.engine);
    notificationCenter_ =
        std::make_unique<NotificationCenter>(*services_.notifier, services_.log, services_.clock);
    autopilot_ = std::make_unique<AutopilotRunner>(*defaults_, *settings_);
    settingsStore_ = std::make_unique<QSettingsStore>(*defaults_);
    tabSweeper_ = std::make_unique<TabSweeper>(*settingsStore_, *services_.tabBridge,
                                               *services_.linkOpener, services_.closedTabsArchive);
    input_ = std::make_unique<InputTracker>(services_.clock);
    // The filter is installed on the application object, which does not own it; the destructor
    // takes it off again.
    qApp->installEventFilter(input_.get());
    // Read back from the settings, so the times of earlier growth notifications survive a restart.
    lastLeakNotificationAtByID_ = defaults_->dateMap(keys::lastLeakNotificationAtByID);

    QPointer<AppDelegate> self(this);
    // Turns a member function into a handler that does nothing once the delegate is gone. The
    // handlers are copied into menu closures, so a bare `this` could be left dangling in one of
    // those copies.
    auto weakly = [self](void (AppDelegate::*method)()) {
        return [self, method] {
            if (self) (self.data()->*method)();
        };
    };
    handlers_.openDashboard = weakly(&AppDelegate::openDashboard);
    handlers_.refresh = weakly(&AppDelegate::refresh);
    handlers_.openSettings = weakly(&AppDelegate::openSettings);
    handlers_.toggleLaunchAtLogin = weakly(&AppDelegate::toggleLaunchAtLogin);
    handlers_.openProjectPage = [self] {
        if (self && self->services_.openUrl) {
            self->services_.openUrl(QUrl(QStringLiteral(PELLMARK_PROJECT_URL)));
        }
    };
    handlers_.showAbout = weakly(&AppDelegate::showAbout);
    handlers_.checkForUpdates = [self] {
        if (self) self->updater_.checkForUpdates();
    };
    handlers_.quit = [self] {
        if (self && self->services_.quit) self->services_.quit();
    };
    handlers_.actionClicked = [self](const OfferedAction& offer) {
        if (self) self->actionClicked(offer);
    };
    handlers_.selectAutopilotMode = [self](AutopilotMode mode) {
        if (self) self->selectAutopilotMode(mode);
    };
    handlers_.toggleAutopilotPause = weakly(&AppDelegate::toggleAutopilotPause);
    windowKeys_ = std::make_unique<WindowKeys>(handlers_.quit);
    qApp->installEventFilter(windowKeys_.get());

    connect(notificationCenter_.get(), &NotificationCenter::responded, this,
            &AppDelegate::onNotificationResponse);
    if (historyRecorder_) {
        connect(notificationCenter_.get(), &NotificationCenter::delivered, historyRecorder_.get(),
                &HistoryRecorder::recordNotification);
    }
    // What an earlier run's notification carried is gone; its answer at least brings the
    // dashboard, where the same choices are offered afresh.
    connect(services_.notifier.get(), &Notifier::earlierResponded, this,
            &AppDelegate::openDashboard);
    // One thread makes the searches run one after another, in the order they were queued.
    oomSearches_.setMaxThreadCount(1);
    refreshTimer_.setInterval(static_cast<int>(services_.refreshInterval.count()));
    connect(&refreshTimer_, &QTimer::timeout, this, &AppDelegate::tick);
    // Single shot: each half-interval check has to be armed anew by `checkPressureHalfway`. With
    // the default interval of 5000 ms it fires 2500 ms after being armed.
    halfTick_.setSingleShot(true);
    halfTick_.setInterval(static_cast<int>(services_.refreshInterval.count() / 2));
    connect(&halfTick_, &QTimer::timeout, this, [this] { pressureRoseSinceLastCheck(); });
    // The cadence counts in seconds as a double, so a fraction survives the conversion: 1500 ms
    // becomes 1.5.
    cadence_ =
        RefreshCadence(std::chrono::duration<double>(services_.fullInventoryInterval).count());
}

// The dashboard is held by a `QPointer`, which owns nothing, so it is deleted by hand. It goes
// here, in the body, because it uses the store, runner, defaults and input tracker by reference,
// and those are destroyed only after the body ends. `viewerWatch_` may still be null when
// `start()` never got that far.
AppDelegate::~AppDelegate() {
    stop();
    if (input_) qApp->removeEventFilter(input_.get());
    if (viewerWatch_) qApp->removeEventFilter(viewerWatch_.get());
    if (windowKeys_) qApp->removeEventFilter(windowKeys_.get());
    delete dashboard_.data();
    settingsWindow_.reset();
}

bool AppDelegate::handOverToRunningCopy(InstanceChannel& instances) {
    const auto copies = instances.runningCopies();
    const auto other = SingleInstance::runningCopy(static_cast<Pid>(::getpid()), copies);
    if (!other) return false;
    instances.activate(static_cast<pid_t>(*other));
    return true;
}

// Returning false leaves before the history, the tray icon or the timers are touched, and the
// caller must then quit. Steps below rely on earlier ones: the tray icon exists before the
// dashboard may offer its menu, and `started_` is set before the first refresh.
bool AppDelegate::start() {
    // 1. One running copy: a second start brings the first one forward and quits.
    if (handOverToRunningCopy(*services_.instances)) return false;
    connect(services_.instances.get(), &InstanceChannel::activationRequested, this,
            &AppDelegate::openDashboard);
    // The history is opened only by the copy that runs: a second copy never touches it.
    if (history_) history_->start();

    // 2-3. The status item with its loading form and menu.
    statusItem_ = std::make_unique<StatusItem>();
    watchViewers();
    statusItem_->show(loadingLook());
    // `menuState()` is evaluated now and captured by value, so this menu keeps showing that state
    // until `setMenuContent` is called again.
    statusItem_->setMenuContent([state = menuState(), handlers = handlers_](QMenu& menu) {
        fillLoadingMenu(menu, state, handlers);
    });

    // 4. Store operations and views ask for fresh data through the delegate.
    QPointer<AppDelegate> self(this);
    store_->requestRefresh = [self] {
        if (self) self->refresh();
    };

    // 5. A change of what the status item shows redraws it from the last snapshot at once.
    connect(settings_.get(), &AppSettings::menuBarDisplayChanged, this, [this] {
        // Before the first snapshot, and after a failure has cleared it, the icon keeps its
        // loading or missing look.
        if (latestSnapshot_) updateStatusItem(*latestSnapshot_);
    });

    // 6-7. Notification permission, asked once per installation.
    if (!defaults_->boolValue(keys::notificationAuthorizationRequested).value_or(false)) {
        // Stored before the request goes out, so quitting before the user answers does not lead to
        // a second request at the next start.
        defaults_->setBool(keys::notificationAuthorizationRequested, true);
        if (services_.notifier->isAvailable()) {
            // The answer may come after the delegate is gone. An error and a refusal are logged
            // differently; a grant is silent.
            services_.notifier->requestAuthorization([self](QString error, bool granted) {
                if (!self) return;
                if (!error.isEmpty()) {
                    self->log(QStringLiteral("[tarnwick] notification authorization failed: ") +
                              error);
                } else if (!granted) {
                    self->log(QStringLiteral("[tarnwick] notifications were not authorized"));
                }
            });
        }
    }
    if (!services_.notifier->isAvailable()) notificationCenter_->logUnavailable();
    // What start-up found wrong with the settings file, said now that notifications can go out.
    started_ = true;
    if (!services_.settingsNotice.isEmpty()) settingsNotices_.prepend(services_.settingsNotice);
    for (const QString& notice : std::exchange(settingsNotices_, {})) tellAboutSettings(notice);

    // 8. When the last pressure notification went out, across restarts.
    pressure_.lastNotificationAt = defaults_->dateValue(keys::lastTarnwickNotificationAt);

    // Without a tray the icon and its menu are nowhere to be seen: say so once and open the
    // dashboard, whose header then offers the menu.
    if (!services_.trayAvailable()) {
        log(
            QStringLiteral("[tarnwick] no system tray is available; opening the dashboard so "
                           "Pellmark stays reachable"));
        openDashboard();
    }

    // 9-10. Refresh now, then every five seconds, and at once when memory pressure rises.
    refresh();
    refreshTimer_.start();
    if (services_.pressureWatch) {
        pressureWatcher_ = std::make_unique<PressureWatcher>(*services_.pressureWatch);
        log(QStringLiteral("[tarnwick] memory pressure: ") + pressureWatcher_->description());
        connect(pressureWatcher_.get(), &PressureWatcher::pressureRose, this,
                &AppDelegate::refreshOnPressure);
        checkPressureHalfway();
    }
    return true;
}

// Runs at quitting and again from the destructor, which is harmless. The sources of new refreshes
// are stopped before the wait for out-of-memory searches, and that wait has no time limit.
void AppDelegate::stop() {
    refreshTimer_.stop();
    halfTick_.stop();
    pressureWatcher_.reset();
    oomSearches_.waitForDone();
}

// An inactive timer means the delegate has not started or has stopped, so the rise is ignored.
// Starting a running `QTimer` restarts its interval: with ticks every 5000 ms, a rise 2000 ms
// after one puts the next at 7000 ms instead of 5000.
void AppDelegate::refreshOnPressure() {
    if (!refreshTimer_.isActive()) return;
    step("pressureRose");
    log(QStringLiteral("[tarnwick] memory pressure rose: refreshing now"));
    refresh();
    refreshTimer_.start();
    checkPressureHalfway();
}

// The order of the tests counts: `check()` takes a reading only when a watcher exists and depends
// on being polled.
bool AppDelegate::pressureRoseSinceLastCheck() {
    if (!pressureWatcher_ || !pressureWatcher_->needsChecks() || !pressureWatcher_->check()) {
        return false;
    }
    refreshOnPressure();
    return true;
}

void AppDelegate::checkPressureHalfway() {
    if (pressureWatcher_ && pressureWatcher_->needsChecks()) halfTick_.start();
}

void AppDelegate::refresh() { runEngine(RefreshScope::full); }

// Clears `latestSnapshot_` but leaves `oomBaseline_` alone, so after a failed run the next good
// snapshot is still compared with the last good one. The store learns of the failure before the
// dashboard can open on it.
void AppDelegate::handleFailure(const EngineError& error) {
    const QString reason = QString::fromStdString(error.description());
    latestSnapshot_.reset();
    QStringList searched;
    for (const auto& place : error.searched) searched << QString::fromStdString(place);
    store_->fail(reason, searched);
    step("store");
    // A first run without an engine still opens the dashboard, whose page says where the engine
    // was looked for: otherwise nothing at all would appear.
    if (error.kind == EngineError::Case::notFound) handleFirstRunIfNeeded();
    if (statusItem_) {
        // A timeout gets its own look and menu text, since the engine was there but did not answer
        // in time.
        const bool timedOut = error.kind == EngineError::Case::timedOut;
        statusItem_->show(missingEngineLook(timedOut));
        statusItem_->setMenuContent(
            [reason, timedOut, state = menuState(), handlers = handlers_](QMenu& menu) {
                fillMissingMenu(menu, reason, state, handlers, timedOut);
            });
    }
    step("missing");
}

// Each step announces itself through `step()`, even the sweeper's when it is disabled, so an
// observer sees the same sequence for every snapshot.
void AppDelegate::handleSnapshot(const EngineSnapshot& document) {
    store_->ingest(document);
    step("store");
    // The comparison has to come before the baseline and its time are replaced, or a snapshot
    // would be compared with itself. The first snapshot has nothing to be compared with and only
    // becomes the baseline.
    if (oomBaseline_) watchOomKills(*oomBaseline_, *store_->snapshot());
    oomBaseline_ = *store_->snapshot();
    oomBaselineAt_ = services_.clock->now();
    // From here on the store's copy, which holds every listed process's start time even when the
    // engine did not say: notifications, the autopilot and the menu carry those with each offer.
    const EngineSnapshot& s = *store_->snapshot();
    // The delegate's own copy serves redraws between refreshes, such as a change of the icon's
    // display setting.
    latestSnapshot_ = s;
    handleFirstRunIfNeeded();
    step("firstRun");
    evaluateLeakNotifications(s);
    step("growthNotifications");
    if (tabSweeper_->isEnabled()) {
        tabSweeper_->refresh(stallLevelFromEngine(s.advice.level), services_.clock->now());
    }
    step("tabSweeper");
    evaluateNotifications(s);
    step("pressureNotifications");
    runAutopilot(s);
    step("autopilot");
    // The icon and menu are redone last, after the autopilot has had its turn.
    updateStatusItem(s);
    step("statusItem");
    rebuildMenu(s);
    step("menu");
}

// Two flags guard this: `didHandleFirstRun_` limits it to one pass per process, whether a snapshot
// or a missing engine comes first, and the stored `hasSeenWelcome` skips it in later runs. That
// stored flag is only read here. A first run also turns on launch at login unless it is on
// already.
void AppDelegate::handleFirstRunIfNeeded() {
    if (didHandleFirstRun_) return;
    didHandleFirstRun_ = true;
    if (defaults_->boolValue(keys::hasSeenWelcome).value_or(false)) return;
    if (!services_.loginItem->isEnabled()) {
        setLaunchAtLogin(true);
        rebuildMenuIfPossible();
    }
    openDashboard();
}

// The `QPointer` becomes null if the window is ever destroyed, and the next call then builds a new
// one; otherwise the existing window is brought forward.
void AppDelegate::openDashboard() {
    if (!dashboard_) {
        DashboardWindow::Services window;
        window.tools = services_.tools;
        window.selfPid = services_.selfPid;
        window.trace = services_.trace;
        window.jobs = services_.jobSource;
        window.history = history_.get();
        window.desktop.reveal = [](const QString& path) { revealInFileManager(path); };
        window.desktop.open = [](const QString& path) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        };
        dashboard_ = new DashboardWindow(*store_, *runner_, *defaults_, services_.clock, *input_,
                                         std::move(window));
        connect(dashboard_, &DashboardWindow::settingsRequested, this, &AppDelegate::openSettings);
        // Asked only when the window is created, so a tray that appears later does not remove the
        // button from this window.
        if (!services_.trayAvailable()) {
            dashboard_->showMenuButton();
            connect(dashboard_, &DashboardWindow::menuRequested, this, [this](QPoint at) {
                if (!statusItem_) return;
                setAccessiblePopup(dashboard_, statusItem_->menu());
                statusItem_->popUpMenu(at);
            });
        }
    }
    dashboard_->showAndActivate();
}

DashboardWindow* AppDelegate::dashboardIfCreated() { return dashboard_.data(); }

// Once created, the controller is kept until the delegate is destroyed. Its login-item callbacks
// go through a `QPointer`, and a change made there rebuilds the tray menu so both show the same
// setting.
void AppDelegate::openSettings() {
    if (!settingsWindow_) {
        QPointer<AppDelegate> self(this);
        settingsWindow_ = std::make_unique<SettingsWindowController>(
            *settings_, *store_, *tabSweeper_, updater_,
            [self] { return self && self->services_.loginItem->isEnabled(); },
            [self](bool enabled) {
                if (!self) return;
                self->setLaunchAtLogin(enabled);
                self->rebuildMenuIfPossible();
            });
    }
    settingsWindow_->show();
}

// Null until the settings have been opened once; asking never creates the window.
SettingsView* AppDelegate::settingsIfCreated() {
    return settingsWindow_ ? settingsWindow_->window() : nullptr;
}

void AppDelegate::step(std::string_view name) {
    if (fanOutObserver) fanOutObserver(name);
}

void AppDelegate::log(const QString& line) { services_.log->write("general", line.toStdString()); }

// `problem` has to be a phrase that can follow the application's name and be followed by a full
// stop, because the notification is assembled around it.
void AppDelegate::reportSettingsProblem(const QString& problem) {
    log(QStringLiteral("[tarnwick] ") + problem);
    tellAboutSettings(QStringLiteral("Pellmark ") + problem +
                      tr(". Changed settings last only until Pellmark quits."));
}

void AppDelegate::reportFileProblem(const QString& body) {
    log(QStringLiteral("[tarnwick] ") + body);
    tellAboutSettings(body);
}

// Before `started_` is set the text is queued and `start()` delivers it. Afterwards it goes out at
// once, or is dropped when notifications are unavailable, in which case the callers' log line is
// what remains.
void AppDelegate::tellAboutSettings(const QString& body) {
    if (!started_) {
        settingsNotices_.append(body);
        return;
    }
    if (!services_.notifier->isAvailable()) return;
    notificationCenter_->deliver(tr("Pellmark settings"), body, std::nullopt,
                                 QList<NotificationButton>{}, {});
}

// The log line is written in every case, while an empty `notice` keeps the matter out of the
// notifications. Unlike `tellAboutSettings`, nothing is queued here.
void AppDelegate::reportHistoryProblem(const QString& logLine, const QString& notice) {
    log(logLine);
    if (notice.isEmpty() || !services_.notifier->isAvailable()) return;
    notificationCenter_->deliver(tr("Pellmark history"), notice, std::nullopt,
                                 QList<NotificationButton>{}, {});
}

bool AppDelegate::tabSweeperEnabled() const { return tabSweeper_->isEnabled(); }

}  // namespace tarnwick
