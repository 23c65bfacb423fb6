#pragma once

#include <QObject>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/engine_child.h"
#include "core/snapshot/engine_launch.h"

namespace tarnwick {

// Runs the engine once per call as a child process and hands back, on the main thread, either a
// decoded snapshot or the reason there is none. The runs are driven by the main thread's event
// loop (EngineChild), so a refresh wakes the application only to start the run and to take its
// result; decoding even a 4000-process document takes under a millisecond there. Calls may
// overlap and their results arrive in the order the runs finish; at most kMaxConcurrentRuns run
// at once, and a call beyond that is refused rather than queued, so a hung engine never builds a
// backlog that fires all at once when it recovers.
class EngineClient : public QObject {
    Q_OBJECT
public:
    struct Config {
        // Folders that may hold the embedded engine as "bin/tarnwick", in order.
        std::vector<std::filesystem::path> resourcesFolders;
        EngineChildLimits limits;
        // The application's own folder, searched last: an engine copied beside the program.
        std::optional<std::filesystem::path> applicationFolder;
    };
    using Completion = std::function<void(const EngineOutcome&)>;

    // Engine runs overlap only when one hangs; this many may hang at once.
    static constexpr int kMaxConcurrentRuns = 4;

    // The embedded engine's folders for an application in `applicationFolder`: the installed
    // layout (<prefix>/bin/Tarnwick with <prefix>/lib/pellmark/bin/tarnwick), then the build
    // tree's (build/app/Tarnwick with build/app/resources/bin/tarnwick).
    static std::vector<std::filesystem::path> resourcesFoldersBeside(
        const std::filesystem::path& applicationFolder);

    explicit EngineClient(Config config, QObject* parent = nullptr);
    // Kills the engines still running; their completions do not run.
    ~EngineClient() override;

    // The engine this process would run now: the embedded one, else TARNWICK_ENGINE, else PATH,
    // else the application's own folder.
    std::optional<std::filesystem::path> locateBinary() const;
    // Where locateBinary looks, in order (every embedded folder, when none holds the engine).
    std::vector<std::string> searchedPlaces() const;

    // Returns at once. False when kMaxConcurrentRuns runs are still going: nothing is started and
    // `completion` never runs. Otherwise `completion` runs exactly once on the main thread,
    // unless `receiver` is gone by then (or the client is destroyed first), in which case nothing
    // runs. `systemOnly`: the engine's run of the system's figures alone (a document marked
    // "inventory": false).
    bool fetchSnapshot(const QStringList& keepProfiles, bool readBrowserTabs, QObject* receiver,
                       Completion completion, bool systemOnly = false);

    // The failure texts of the time-out and the output limit.
    static std::string timeoutMessage(const EngineChildLimits& limits);
    static std::string overflowMessage(const EngineChildLimits& limits);

private:
    EngineSearch search() const;

    Config config_;
    int running_ = 0;  // runs started and not yet finished
};

}  // namespace tarnwick
