#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/engine_child.h"
#include "core/snapshot/engine_launch.h"

namespace tarnwick {

// Runs the engine once per call as a child process on a worker thread and hands back, on the
// main thread, either a decoded snapshot or the reason there is none. Keeps no state between
// calls; calls may overlap and their results arrive in the order the runs finish.
class EngineClient : public QObject {
    Q_OBJECT
public:
    struct Config {
        // Folders that may hold the embedded engine as "bin/tarnwick", in order.
        std::vector<std::filesystem::path> resourcesFolders;
        EngineChildLimits limits;
    };
    using Completion = std::function<void(const EngineOutcome&)>;

    // The embedded engine's folders for an application in `applicationFolder`: the installed
    // layout (<prefix>/bin/Tarnwick with <prefix>/lib/pellmark/bin/tarnwick), then the build
    // tree's (build/app/Tarnwick with build/app/resources/bin/tarnwick).
    static std::vector<std::filesystem::path> resourcesFoldersBeside(
        const std::filesystem::path& applicationFolder);

    explicit EngineClient(Config config, QObject* parent = nullptr);
    // Stops engines still running and waits for their threads.
    ~EngineClient() override;

    // The engine this process would run now: the embedded one, else TARNWICK_ENGINE, else PATH.
    std::optional<std::filesystem::path> locateBinary() const;

    // Returns at once. `completion` runs exactly once on the main thread, unless `receiver` is
    // gone by then (or the client is destroyed first), in which case nothing runs.
    void fetchSnapshot(const QStringList& keepProfiles, bool readBrowserTabs, QObject* receiver,
                       Completion completion);

    // The failure texts of the time-out and the output limit.
    static std::string timeoutMessage(const EngineChildLimits& limits);
    static std::string overflowMessage(const EngineChildLimits& limits);

private:
    Config config_;
    std::shared_ptr<std::atomic<bool>> quitting_;
    QThreadPool pool_;
};

}  // namespace tarnwick
