/*
 * Finds the engine program, prepares its arguments and environment, and turns the captured output
 * of a run into a snapshot or an error. An EngineSearch feeds both locateBinary, which returns the
 * first acceptable file, and searchedPlaces, which lists the same candidates for a message.
 * Nothing here starts the child; the caller does that between engineEnvironment and
 * interpretEngineRun. No state is kept between calls.
 */
#include "snapshot/engine_launch.h"

#include <unistd.h>

#include <string_view>

#include "pellmark/utf8.h"
#include "snapshot/snapshot_decoder.h"

namespace tarnwick {

namespace {

constexpr std::string_view kKeepProfilesVariable = "TARNWICK_KEEP_PROFILES";
constexpr std::string_view kReadTabsVariable = "TARNWICK_READ_TABS";

// The "=" must follow the name directly, so an entry such as "TARNWICK_READ_TABS_X=1" does not
// match. The size test comes first because it keeps the index inside the entry.
bool namesVariable(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry.substr(0, name.size()) == name &&
           entry[name.size()] == '=';
}

// "<dir>/tarnwick" for each folder of the search path, empty pieces skipped.
std::vector<std::filesystem::path> onSearchPath(const EngineSearch& search) {
    std::vector<std::filesystem::path> out;
    if (!search.searchPath) return out;
    std::string_view rest = *search.searchPath;
    // Each turn takes the text up to the next colon: "/a::/b" gives "/a/tarnwick" and
    // "/b/tarnwick". Without a colon the piece is all that remains, and the loop ends.
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const auto piece = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        if (!piece.empty()) out.emplace_back(std::string(piece) + "/tarnwick");
    }
    return out;
}

}  // namespace

bool isExecutableFile(const std::filesystem::path& path) {
    std::error_code ec;
    // Folders are ruled out first because their execute bit means permission to enter, so access
    // would accept them. The error_code overloads report a failed lookup without throwing.
    if (path.empty() || std::filesystem::is_directory(path, ec)) return false;
    if (!std::filesystem::exists(path, ec)) return false;
    return ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> locateBinary(
    const EngineSearch& search,
    const std::function<bool(const std::filesystem::path&)>& isExecutable) {
    if (search.resourcesFolder) {
        const auto embedded = *search.resourcesFolder / "bin" / "tarnwick";
        if (isExecutable(embedded)) return embedded;
    }
    if (search.engineVariable) {
        // The value is used as a path exactly as given: a bare name is not looked up on PATH, and
        // a rejected one falls through to the next place.
        const std::filesystem::path named(*search.engineVariable);
        if (isExecutable(named)) return named;
    }
    for (const auto& candidate : onSearchPath(search)) {
        if (isExecutable(candidate)) return candidate;
    }
    if (search.applicationFolder) {
        const auto beside = *search.applicationFolder / "tarnwick";
        if (isExecutable(beside)) return beside;
    }
    return std::nullopt;
}

// Nothing is checked on disk here. The order repeats that of locateBinary, so a change to one must
// be made in the other.
std::vector<std::string> searchedPlaces(const EngineSearch& search) {
    std::vector<std::string> places;
    if (search.resourcesFolder)
        places.push_back((*search.resourcesFolder / "bin" / "tarnwick").string());
    if (search.engineVariable) places.push_back("TARNWICK_ENGINE=" + *search.engineVariable);
    for (const auto& candidate : onSearchPath(search)) places.push_back(candidate.string());
    if (search.applicationFolder)
        places.push_back((*search.applicationFolder / "tarnwick").string());
    return places;
}

std::vector<std::string> engineArguments(bool systemOnly) {
    if (systemOnly) return {"--json", "--system-only"};
    return {"--json"};
}

std::vector<std::string> engineEnvironment(const std::vector<std::string>& parentEnvironment,
                                           const std::vector<std::string>& keepProfiles,
                                           bool readBrowserTabs) {
    std::vector<std::string> out;
    out.reserve(parentEnvironment.size() + 2);
    for (const auto& entry : parentEnvironment) {
        // Inherited entries are dropped even when no new value follows; otherwise a parent's
        // TARNWICK_READ_TABS would reach the child although `readBrowserTabs` is false.
        if (namesVariable(entry, kKeepProfilesVariable) || namesVariable(entry, kReadTabsVariable))
            continue;
        out.push_back(entry);
    }
    std::string joined;
    for (std::size_t i = 0; i < keepProfiles.size(); ++i) {
        if (i > 0) joined += ',';
        joined += keepProfiles[i];
    }
    // Names "a" and "b" give "TARNWICK_KEEP_PROFILES=a,b". A comma inside a name is not escaped.
    out.push_back(std::string(kKeepProfilesVariable) + "=" + joined);
    if (readBrowserTabs) out.push_back(std::string(kReadTabsVariable) + "=1");
    return out;
}

EngineOutcome interpretEngineRun(const EngineRunCapture& run) {
    if (!run.standardOutput.empty()) {
        auto decoded = decodeSnapshot(run.standardOutput);
        if (decoded) return std::move(*decoded.value);
        return EngineError::decodeFailed(decoded.error);
    }
    // A message that says nothing (none at all, or blank) is replaced like one that cannot be
    // read: "Engine failed to run: " with nothing after the colon explains nothing.
    const bool saysSomething = run.standardError.find_first_not_of(" \t\r\n") != std::string::npos;
    if (saysSomething && isValidUtf8(run.standardError))
        return EngineError::executionFailed(run.standardError);
    // With exit status 3 the description reads "Engine failed to run: empty output (exit 3)".
    return EngineError::executionFailed("empty output (exit " + std::to_string(run.exitStatus) +
                                        ")");
}

}  // namespace tarnwick
