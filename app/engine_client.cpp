#include "app/engine_client.h"

#include <QMetaObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarnwick {

namespace {

// An unset variable gives nullopt and a variable set to nothing gives an empty string, so the two
// stay distinct.
std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::vector<std::string> toStdStrings(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const auto& s : list) out.push_back(s.toStdString());
    return out;
}

// Output this large is held once, for its decoding, in blocks the heap keeps once freed (glibc
// raises its threshold for giving memory back after each large block): handed back after it, a
// run of many megabytes leaves the application no larger than before. Real documents are far
// smaller and never pay for the trim.
constexpr std::size_t kHandBackAfterBytes = 4 << 20;

void handBackFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

EngineOutcome interpretChild(EngineChildOutcome child, const EngineChildLimits& limits) {
    if (!child.started) return EngineError::executionFailed(child.startError);
    if (child.timedOut) return EngineError::timedOut(EngineClient::timeoutMessage(limits));
    if (child.overflowed)
        return EngineError::executionFailed(EngineClient::overflowMessage(limits));
    EngineRunCapture capture;
    capture.standardOutput = std::move(child.standardOutput);
    capture.standardError = std::move(child.standardError);
    capture.exitStatus = child.exitStatus;
    return interpretEngineRun(capture);
}

}  // namespace

std::vector<std::filesystem::path> EngineClient::resourcesFoldersBeside(
    const std::filesystem::path& applicationFolder) {
    // The ".." stays in the first path, since the folder is only joined here: "/opt/x/bin" gives
    // "/opt/x/bin/../lib/pellmark". searchedPlaces tidies it for display.
    return {applicationFolder / ".." / "lib" / "pellmark", applicationFolder / "resources"};
}

EngineClient::EngineClient(Config config, QObject* parent)
    : QObject(parent), config_(std::move(config)) {}

// The runs still going are children of this object: destroying them kills their engines.
EngineClient::~EngineClient() = default;

EngineSearch EngineClient::search() const {
    EngineSearch search;
    for (const auto& folder : config_.resourcesFolders) {
        // The first folder with an executable wins. With none, resourcesFolder stays empty, which
        // searchedPlaces takes as the sign to list every embedded folder.
        if (isExecutableFile(folder / "bin" / "tarnwick")) {
            search.resourcesFolder = folder;
            break;
        }
    }
    search.engineVariable = environmentValue("TARNWICK_ENGINE");
    search.searchPath = environmentValue("PATH");
    search.applicationFolder = config_.applicationFolder;
    return search;
}

std::optional<std::filesystem::path> EngineClient::locateBinary() const {
    return tarnwick::locateBinary(search());
}

std::vector<std::string> EngineClient::searchedPlaces() const {
    const EngineSearch looked = search();
    std::vector<std::string> places;
    if (!looked.resourcesFolder) {
        for (const auto& folder : config_.resourcesFolders)
            places.push_back((folder / "bin" / "tarnwick").lexically_normal().string());
    }
    for (auto& place : tarnwick::searchedPlaces(looked)) places.push_back(std::move(place));
    return places;
}

bool EngineClient::fetchSnapshot(const QStringList& keepProfiles, bool readBrowserTabs,
                                 QObject* receiver, Completion completion, bool systemOnly) {
    if (running_ >= kMaxConcurrentRuns) return false;
    ++running_;
    // The run counts as going until its result is handed over, so the refusal above and the
    // result never race.
    auto deliver = [this, target = QPointer<QObject>(receiver),
                    completion = std::move(completion)](const EngineOutcome& outcome) {
        --running_;
        if (target) completion(outcome);
    };
    const auto program = locateBinary();
    if (!program) {
        QMetaObject::invokeMethod(
            this,
            [deliver = std::move(deliver), error = EngineError::notFound(searchedPlaces())] {
                deliver(error);
            },
            Qt::QueuedConnection);
        return true;
    }
    EngineChildCommand command;
    command.program = program->string();
    command.arguments = engineArguments(systemOnly);
    command.environment =
        engineEnvironment(toStdStrings(QProcessEnvironment::systemEnvironment().toStringList()),
                          toStdStrings(keepProfiles), readBrowserTabs);
    // The run's own object, which its end deletes; a run still going when the client is
    // destroyed is destroyed with it, and its completion never runs.
    auto run = std::make_shared<QPointer<EngineChild>>();
    *run = new EngineChild(
        std::move(command), config_.limits,
        [this, run, deliver = std::move(deliver)](EngineChildOutcome child) {
            if (*run) (*run)->deleteLater();
            const bool large =
                child.standardOutput.size() + child.standardError.size() >= kHandBackAfterBytes;
            deliver(interpretChild(std::move(child), config_.limits));
            if (large) handBackFreedMemory();
        },
        this);
    return true;
}

std::string EngineClient::timeoutMessage(const EngineChildLimits& limits) {
    // Rounds down to whole seconds: a limit of 2.5 seconds is reported as 2.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits.timeout).count();
    return "no answer within " + std::to_string(seconds) + " seconds; the engine was stopped";
}

std::string EngineClient::overflowMessage(const EngineChildLimits& limits) {
    // The shift divides by 1,048,576 and rounds down, so a limit of 10,000,000 bytes reads as 9
    // MB.
    return "more than " + std::to_string(limits.maxOutputBytes >> 20) +
           " MB of output; the engine was stopped";
}

}  // namespace tarnwick
