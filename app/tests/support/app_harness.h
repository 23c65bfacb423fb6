#pragma once

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "core/platform/fake/fake_system_log.h"
#include "support/fake_clock.h"
#include "support/fake_engine.h"
#include "support/fake_notifier.h"
#include "support/guarded_signals.h"
#include "support/snapshot_documents.h"
#include "support/temp_settings.h"
#include "testing/scoped_env.h"

namespace tarnwick::test {

// The whole application over temporary files: settings, ledger and trace in a temporary folder,
// a fake clock, a fake engine named by TARNWICK_ENGINE, signals only to the test's own helpers,
// and either a fake notifier or the session bus's server.
class AppHarness {
public:
    enum class Notifications { fake, sessionBus };

    // `adjust` may change the services before the application is made (a shorter refresh
    // interval, engine limits, another notifier).
    explicit AppHarness(Notifications notifications = Notifications::fake,
                        std::function<void(AppServices&)> adjust = {});
    ~AppHarness();

    AppDelegate& app() { return *app_; }
    TarnwickStore& store() { return app_->store(); }
    FakeClock& clock() { return *clock_; }
    FakeSystemLog& log() { return *log_; }
    FakeNotifier& notifier();  // only with Notifications::fake
    GuardedSignals& signals() { return *signals_; }
    TempSettings& settings() { return settings_; }
    FakeEngines& engines() { return engines_; }
    const std::vector<std::string>& steps() const { return steps_; }
    QString folder() const { return dir_.path(); }

    // The engine every later refresh runs: prints `document`.
    void serve(const Document& document);
    // The engine every later refresh runs.
    void useEngine(const QString& path);
    // Starts the application (start-up sequence with its first refresh) and waits for that
    // refresh's fan-out; false when start() refused.
    bool startAndWait();
    // One refresh, waited for until its fan-out has run.
    void refreshAndWait();
    // Waits for `count` more completed fan-outs.
    bool waitForFanOuts(int count);
    int fanOuts() const { return fanOuts_; }

    // The action trace's lines.
    std::vector<nlohmann::json> traceLines() const;

private:
    void build(Notifications notifications, const std::function<void(AppServices&)>& adjust);

    // First made and last gone: TARNWICK_ENGINE as it was before the harness.
    testing::ScopedEnv engineVariable_{"TARNWICK_ENGINE"};
    QTemporaryDir dir_;
    TempSettings settings_;
    FakeEngines engines_;
    std::shared_ptr<FakeClock> clock_;
    std::shared_ptr<FakeSystemLog> log_;
    std::shared_ptr<GuardedSignals> signals_;
    FakeNotifier* fakeNotifier_ = nullptr;
    std::unique_ptr<AppDelegate> app_;
    std::vector<std::string> steps_;
    int fanOuts_ = 0;
};

}  // namespace tarnwick::test
