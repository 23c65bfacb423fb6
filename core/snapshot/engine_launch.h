#pragma once

// Finding the engine and preparing its run, as pure functions: the application runs the child
// itself (on a worker thread) and hands what it captured to interpretEngineRun.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "snapshot/engine_error.h"
#include "snapshot/engine_snapshot.h"

namespace tarnwick {

// Where locateBinary looks, in this order.
struct EngineSearch {
    // The application's resources folder; the engine embedded there is "bin/tarnwick".
    std::optional<std::filesystem::path> resourcesFolder;
    // The value of TARNWICK_ENGINE in the application's own environment, when set.
    std::optional<std::string> engineVariable;
    // The value of PATH, when set.
    std::optional<std::string> searchPath;
    // The folder of the application's own program: an engine copied beside it is found there.
    std::optional<std::filesystem::path> applicationFolder;
};

// True when `path` names something other than a folder that the current user may execute.
bool isExecutableFile(const std::filesystem::path& path);

// The embedded engine, else TARNWICK_ENGINE taken literally, else the first "<dir>/tarnwick" on
// the search path (empty pieces skipped), else "tarnwick" in the application's own folder; each
// only when `isExecutable` accepts it.
std::optional<std::filesystem::path> locateBinary(
    const EngineSearch& search,
    const std::function<bool(const std::filesystem::path&)>& isExecutable = isExecutableFile);

// Where locateBinary looks, in its order, as a person reads it: each file it tries, and
// TARNWICK_ENGINE by name when it is set.
std::vector<std::string> searchedPlaces(const EngineSearch& search);

// The engine's argument vector after the program: exactly "--json", or for a run of the system's
// figures alone "--json" and "--system-only".
std::vector<std::string> engineArguments(bool systemOnly = false);

// The child's environment ("NAME=value" entries) from the application's own: every
// TARNWICK_KEEP_PROFILES and TARNWICK_READ_TABS entry removed, then TARNWICK_KEEP_PROFILES set to
// the names joined with "," (also when empty) and TARNWICK_READ_TABS set to "1" when asked.
std::vector<std::string> engineEnvironment(const std::vector<std::string>& parentEnvironment,
                                           const std::vector<std::string>& keepProfiles,
                                           bool readBrowserTabs);

// What one engine run left behind.
struct EngineRunCapture {
    std::string standardOutput;
    std::string standardError;
    int exitStatus = 0;
};

using EngineOutcome = std::variant<EngineSnapshot, EngineError>;

// A non-empty standard output is decoded whatever the exit status; an empty one is a failure
// described by standard error, or by the exit status when standard error is not UTF-8.
EngineOutcome interpretEngineRun(const EngineRunCapture& run);

}  // namespace tarnwick
