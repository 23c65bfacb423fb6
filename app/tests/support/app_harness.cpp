/*
 * Assembles an application whose files, clock, log and signals belong to the test, and lets tests
 * wait for its refreshes. build fills the services and hands them to the delegate, whose observer
 * counts completed fan-outs. The waiting methods compare that count with an earlier value, while
 * serve and useEngine choose the engine through the environment.
 */
#include "support/app_harness.h"

#include <unistd.h>

#include <QFile>

#include "app/platform/desktop_link_opener.h"
#include "app/platform/linux/dbus_notifier.h"
#include "app/platform/linux/local_instance_channel.h"
#include "app/platform/linux/xdg_autostart.h"
#include "core/platform/fake/fake_applescript_runner.h"
#include "support/test_application.h"

namespace tarnwick::test {

AppHarness::AppHarness(Notifications notifications, std::function<void(AppServices&)> adjust)
    : clock_(std::make_shared<FakeClock>()),
      log_(std::make_shared<FakeSystemLog>()),
      signals_(std::make_shared<GuardedSignals>()) {
    build(notifications, adjust);
}

// The application goes first; TARNWICK_ENGINE is restored after it.
AppHarness::~AppHarness() { app_.reset(); }

void AppHarness::build(Notifications notifications,
                       const std::function<void(AppServices&)>& adjust) {
    AppServices s;
    s.settings = &settings_.settings();
    s.log = log_;
    s.clock = clock_;
    if (notifications == Notifications::fake) {
        auto fake = std::make_unique<FakeNotifier>();
        // The plain pointer is kept before ownership moves into the services. With the session bus
        // it stays null, so notifier() must not be called then.
        fakeNotifier_ = fake.get();
        s.notifier = std::move(fake);
    } else {
        s.notifier = std::make_unique<DBusNotifier>(QDBusConnection::sessionBus());
    }
    s.loginItem = std::make_unique<XdgAutostart>(dir_.filePath(QStringLiteral("config")),
                                                 QStringLiteral("/opt/pellmark/bin/Tarnwick"));
    s.instances = std::make_unique<LocalInstanceChannel>(dir_.filePath(QStringLiteral("run")));
    s.trace = std::make_shared<ActionTrace>(
        std::filesystem::path(
            dir_.filePath(QStringLiteral("Tarn Wick/action-trace.jsonl")).toStdString()),
        log_, [clock = clock_] { return clock->now(); });
    s.tools = ProcessTools::system();
    // Replaces only the signals; the other process tools stay the system's.
    s.tools.signals = signals_;
    s.selfPid = static_cast<Pid>(::getpid());
    s.ledgerFile = dir_.filePath(QStringLiteral("Tarn Wick/ledger.json")).toStdString();
    auto appleScript = std::make_shared<FakeAppleScriptRunner>();
    s.appleScript = appleScript;
    s.tabBridge = std::make_shared<AppleScriptTabBridge>(*appleScript);
    s.linkOpener = std::make_shared<DesktopLinkOpener>();
    s.closedTabsArchive = dir_.filePath(QStringLiteral("Tarnwick/closed-tabs.json")).toStdString();
    s.trayAvailable = [] { return true; };
    s.openUrl = [](const QUrl&) {};
    s.quit = [] {};
    // Runs after the defaults and before the move, so a test can override any service set above.
    if (adjust) adjust(s);
    app_ = std::make_unique<AppDelegate>(std::move(s));
    // Set before start() can be called, so the first refresh is counted too.
    app_->fanOutObserver = [this](std::string_view step) {
        steps_.emplace_back(step);
        // A fan-out reports several steps, but only "menu" or "missing" adds to the count.
        if (step == "menu" || step == "missing") ++fanOuts_;
    };
    // Nothing is created under this name, so a test has to choose an engine before it starts the
    // application.
    useEngine(dir_.filePath(QStringLiteral("no-engine-yet")));
}

FakeNotifier& AppHarness::notifier() { return *fakeNotifier_; }

void AppHarness::serve(const Document& document) { useEngine(engines_.printing(document.bytes())); }

void AppHarness::useEngine(const QString& path) { qputenv("TARNWICK_ENGINE", path.toUtf8()); }

bool AppHarness::startAndWait() {
    // Read before start(), so a fan-out that finishes inside the call still counts.
    const int before = fanOuts_;
    if (!app_->start()) return false;
    return waitUntil([&] { return fanOuts_ > before; });
}

void AppHarness::refreshAndWait() {
    const int before = fanOuts_;
    app_->refresh();
    waitUntil([&] { return fanOuts_ > before; });
}

bool AppHarness::waitForFanOuts(int count) {
    // Relative to now: with 3 done and a count of 2, it waits for 5.
    const int target = fanOuts_ + count;
    return waitUntil([&] { return fanOuts_ >= target; });
}

std::vector<nlohmann::json> AppHarness::traceLines() const {
    std::vector<nlohmann::json> out;
    QFile file(dir_.filePath(QStringLiteral("Tarn Wick/action-trace.jsonl")));
    // No trace file yet means no lines, not a failure.
    if (!file.open(QIODevice::ReadOnly)) return out;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // Blank lines are skipped, as parsing them would throw.
        if (!line.trimmed().isEmpty()) out.push_back(nlohmann::json::parse(line.toStdString()));
    }
    return out;
}

}  // namespace tarnwick::test
