#pragma once

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "app/actions/action_runner.h"
#include "app/app_updater.h"
#include "app/autopilot_runner.h"
#include "app/clock.h"
#include "app/engine_client.h"
#include "app/history/history_recorder.h"
#include "app/history/history_service.h"
#include "app/notifications/notification_center.h"
#include "app/notifications/notification_rules.h"
#include "app/platform/input_tracker.h"
#include "app/platform/instance_channel.h"
#include "app/platform/login_item.h"
#include "app/platform/notifier.h"
#include "app/platform/window_keys.h"
#include "app/pressure_watcher.h"
#include "app/settings/app_settings.h"
#include "app/settings/qsettings_store.h"
#include "app/settings/user_defaults.h"
#include "app/tarnwick_store.h"
#include "app/tray/menu_builder.h"
#include "app/tray/status_item.h"
#include "core/actions/action_trace.h"
#include "core/oom/oom_finder.h"
#include "core/platform/system_log.h"
#include "core/snapshot/refresh_cadence.h"
#include "core/tabs/tab_sweeper.h"

namespace tarnwick {

class DashboardWindow;
class SettingsWindowController;
class SettingsView;

// Everything the delegate needs from outside, so that tests can hand in temporary files, a
// private bus, a fake clock and a fake engine.
struct AppServices {
    QSettings* settings = nullptr;  // the user defaults; must outlive the delegate
    std::shared_ptr<SystemLog> log;
    std::shared_ptr<const Clock> clock;
    std::unique_ptr<Notifier> notifier;
    std::unique_ptr<LoginItem> loginItem;
    std::unique_ptr<InstanceChannel> instances;
    EngineClient::Config engine;
    ProcessTools tools;  // what endings and the dashboard's process lists act and read with
    Pid selfPid = 0;     // this application, never ended
    std::filesystem::path ledgerFile;   // empty: the ledger lives in memory only
    std::filesystem::path historyFile;  // empty: no memory history is kept
    std::shared_ptr<const ActionTrace> trace;
    // Where the trace says (once, from any thread) that it could not write a line; the delegate
    // tells the user. Filled by the delegate; a trace made with systemServices() calls it.
    std::shared_ptr<std::function<void(const std::string& problem)>> traceFailed =
        std::make_shared<std::function<void(const std::string&)>>();
    // The idle-tab cleanup's reach into the browsers, how it opens saved addresses, and its
    // archive.
    std::shared_ptr<AppleScriptRunner> appleScript;
    std::shared_ptr<TabBridge> tabBridge;
    std::shared_ptr<LinkOpener> linkOpener;
    std::filesystem::path closedTabsArchive;
    // The background page's jobs (systemd services on Linux); none: the page stays empty.
    std::shared_ptr<JobSource> jobSource;
    // Where out-of-memory kills are looked up: the kernel's log and the journal (none: only the
    // vanished consumers tell, worded as probable).
    OomSources oom;
    std::chrono::milliseconds refreshInterval{5000};
    // While memory is calm and nothing is open, ticks take only the system's figures and the
    // consumers at most this often (see RefreshCadence).
    std::chrono::milliseconds fullInventoryInterval{
        static_cast<long>(RefreshCadence::kFullInventorySeconds * 1000)};
    // The memory pressure that brings a refresh before the next tick (the kernel's pressure file
    // by default); none: only the ticks refresh.
    std::optional<procfs::PressureWatch::Options> pressureWatch;
    std::function<bool()> trayAvailable = [] { return StatusItem::trayAvailable(); };
    std::function<void(const QUrl&)> openUrl;
    std::function<void()> quit;
    // Said once in a notification after start-up: what became of a settings file that could not
    // be read (empty: nothing to say).
    QString settingsNotice;
};

// Owns every long-lived object of the application and drives them from one refresh cycle: every
// five seconds (and on demand) it runs the engine and fans the result out, in a fixed order, to
// the store, the first-run check, the growth notifications, the pressure notifications, the
// autopilot, the status item and the menu. Main thread only.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(AppServices services, QObject* parent = nullptr);
    ~AppDelegate() override;

    // True when another copy already runs: it was asked to come forward, and this one must quit
    // without touching anything. Called before anything reads or writes the settings.
    static bool handOverToRunningCopy(InstanceChannel& instances);

    // The start-up sequence. False when another copy already runs: it was asked to come
    // forward, and this one must quit without touching anything else.
    bool start();
    // Stops the refresh timer (the application is quitting).
    void stop();

    // A full refresh (the consumers too): at start-up, on demand and after actions.
    void refresh();
    // The periodic tick: the system's figures alone while memory is calm and nothing is open,
    // else (and at least every fullInventoryInterval) a full refresh.
    void tick();
    // A window or the tray menu opened: a full refresh that starts from now, so what it shows is
    // no older than the opening (one already on its way is followed by one more).
    void refreshForViewer();
    // A window of the application or its tray menu is open now.
    bool somethingOpen() const;
    // A tray host announced the menu (its AboutToShow) and has not said it closed.
    bool menuOpen() const;
    // A refresh now because memory pressure rose; the next tick comes a whole interval later.
    void refreshOnPressure();
    // Without the kernel's trigger, pressure is read at each tick and halfway to the next one:
    // true when it rose (and a refresh has started).
    bool pressureRoseSinceLastCheck();
    // Without the trigger: the next reading of pressure, halfway to the next tick.
    void checkPressureHalfway();
    // A refresh `delayMs` from now, so that what an action changed shows.
    void refreshSoon(int delayMs);
    void openDashboard();
    // Opens the settings window (created on first use) and brings it forward.
    void openSettings();

    // Announced after each step of a refresh's fan-out, for tests of its order.
    std::function<void(std::string_view step)> fanOutObserver;
    // Told of every engine run started, for tests of the cadence.
    std::function<void(RefreshScope)> runObserver;

    TarnwickStore& store() { return *store_; }
    ActionRunner& actions() { return *runner_; }
    AppSettings& settings() { return *settings_; }
    AutopilotRunner& autopilot() { return *autopilot_; }
    TabSweeper& tabSweeper() { return *tabSweeper_; }
    StatusItem* statusItem() { return statusItem_.get(); }
    DashboardWindow* dashboardIfCreated();
    SettingsView* settingsIfCreated();
    const std::optional<EngineSnapshot>& latestSnapshot() const { return latestSnapshot_; }
    const PressureRule& pressureRule() const { return pressure_; }
    NotificationCenter& notifications() { return *notificationCenter_; }
    HistoryService* history() { return history_.get(); }
    const MenuHandlers& menuHandlers() const { return handlers_; }

    // The menu's commands, also reachable for tests.
    void actionClicked(const OfferedAction& offer);
    void selectAutopilotMode(AutopilotMode mode);
    void toggleAutopilotPause();
    void toggleLaunchAtLogin();

private:
    void runEngine(RefreshScope scope);
    void handleOutcome(const EngineOutcome& outcome, bool full);
    void watchViewers();
    void handleFailure(const EngineError& error);
    void handleSnapshot(const EngineSnapshot& snapshot);
    void handleFirstRunIfNeeded();
    void updateStatusItem(const EngineSnapshot& snapshot);
    void rebuildMenu(const EngineSnapshot& snapshot);
    void rebuildMenuIfPossible();
    MenuState menuState() const;
    void setLaunchAtLogin(bool enabled);
    void showAbout();

    void evaluateNotifications(const EngineSnapshot& snapshot);
    void evaluateLeakNotifications(const EngineSnapshot& snapshot);
    // Looks (on a worker) for what the system ended since `before` when its out-of-memory
    // counter rose or a consumer vanished.
    void watchOomKills(const EngineSnapshot& before, const EngineSnapshot& after);
    void reportOomKills(OomFinding finding, const EngineSnapshot& before);
    void runAutopilot(const EngineSnapshot& snapshot);
    void onNotificationResponse(const NotificationResponse& response);
    void freeFromNotification(const NotificationResponse& response);
    void deliver(const QString& title, const QString& body,
                 const std::optional<OfferedAction>& action,
                 const std::optional<QList<NotificationButton>>& buttons, const QVariantMap& extra);

    void step(std::string_view name);
    void log(const QString& line);
    // A settings file that cannot be saved: logged, and said once in a notification.
    void reportSettingsProblem(const QString& problem);
    // Logs and tells once (a notification) that one of this program's files could not be written.
    void reportFileProblem(const QString& body);
    void tellAboutSettings(const QString& body);
    // Something about the memory history: logged, and said in a notification when `notice` is
    // not empty.
    void reportHistoryProblem(const QString& logLine, const QString& notice);
    bool tabSweeperEnabled() const;

    AppServices services_;
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<TarnwickStore> store_;
    std::unique_ptr<HistoryService> history_;  // none without a history file
    std::unique_ptr<HistoryRecorder> historyRecorder_;
    std::unique_ptr<ActionRunner> runner_;
    std::unique_ptr<EngineClient> engine_;
    std::unique_ptr<NotificationCenter> notificationCenter_;
    std::unique_ptr<AutopilotRunner> autopilot_;
    std::unique_ptr<QSettingsStore> settingsStore_;
    std::unique_ptr<TabSweeper> tabSweeper_;
    std::unique_ptr<InputTracker> input_;
    std::unique_ptr<WindowKeys> windowKeys_;
    std::unique_ptr<StatusItem> statusItem_;
    AppUpdater updater_;
    MenuHandlers handlers_;
    QTimer refreshTimer_;
    QTimer halfTick_;  // halfway between ticks, where pressure is read without the trigger
    RefreshCadence cadence_;
    std::optional<WallTime> lastFullStartedAt_;
    int fullRunsInFlight_ = 0;
    bool fullAgain_ = false;                // a viewer opened while a full run was on its way
    std::optional<WallTime> menuOpenedAt_;  // the tray menu is open since then
    std::unique_ptr<QObject> viewerWatch_;  // sees windows of the application being shown
    std::unique_ptr<PressureWatcher> pressureWatcher_;
    QPointer<DashboardWindow> dashboard_;
    std::unique_ptr<SettingsWindowController> settingsWindow_;
    std::optional<EngineSnapshot> latestSnapshot_;
    PressureRule pressure_;
    std::optional<EngineSnapshot> oomBaseline_;  // the last snapshot, kept through failures
    std::optional<WallTime> oomBaselineAt_;
    QThreadPool oomSearches_;  // one search at a time, in order
    std::map<std::string, WallTime> lastLeakNotificationAtByID_;
    bool didHandleFirstRun_ = false;
    bool started_ = false;
    QStringList settingsNotices_;  // said once started
};

}  // namespace tarnwick
