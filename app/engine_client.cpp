/*
 * Turns a request for a snapshot into one run of an external program and an answer delivered
 * through the event loop. fetchSnapshot counts the run, copies what it needs and gives a task to
 * the pool; the task finds the program, runs it as a child and turns the capture into an outcome,
 * which a queued call brings back to the client's thread. Config is left unchanged after
 * construction, so tasks read it without a lock. The stop flag is shared with the tasks, and the
 * destructor raises it before waiting for them.
 */
#include "app/engine_client.h"

#include <QMetaObject>
#include <QProcessEnvironment>
#include <cstdlib>

namespace tarnwick {

namespace {

// An unset variable gives nullopt and a variable set to nothing gives an empty string, so the two
// stay distinct.
std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

QProcessEnvironment toProcessEnvironment(const std::vector<std::string>& entries) {
    QProcessEnvironment env;
    for (const auto& entry : entries) {
        // The split is at the first '=', so "A=b=c" becomes the name "A" with the value "b=c".
        const auto equals = entry.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        env.insert(QString::fromStdString(entry.substr(0, equals)),
                   QString::fromStdString(entry.substr(equals + 1)));
    }
    return env;
}

std::vector<std::string> toStdStrings(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const auto& s : list) out.push_back(s.toStdString());
    return out;
}

// Runs on a pool thread. `cancelled` is written only once a child has been tried, so the caller
// must set it to false beforehand.
EngineOutcome runOnce(const EngineClient& client, const EngineClient::Config& config,
                      const std::vector<std::string>& environment,
                      const std::atomic<bool>& quitting, bool systemOnly, bool& cancelled) {
    const auto program = client.locateBinary();
    if (!program) return EngineError::notFound(client.searchedPlaces());
    QStringList arguments;
    for (const auto& argument : engineArguments(systemOnly))
        arguments << QString::fromStdString(argument);
    const auto child =
        runEngineChild(QString::fromStdString(program->string()), toProcessEnvironment(environment),
                       config.limits, quitting, arguments);
    cancelled = child.cancelled;
    // These three failures are settled before the output is looked at, so a cut-off answer is
    // never interpreted as a full one.
    if (!child.started) return EngineError::executionFailed(child.startError.toStdString());
    if (child.timedOut) return EngineError::timedOut(EngineClient::timeoutMessage(config.limits));
    if (child.overflowed)
        return EngineError::executionFailed(EngineClient::overflowMessage(config.limits));
    EngineRunCapture capture;
    capture.standardOutput = child.standardOutput.toStdString();
    capture.standardError = child.standardError.toStdString();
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
    : QObject(parent),
      config_(std::move(config)),
      quitting_(std::make_shared<std::atomic<bool>>(false)) {
    pool_.setMaxThreadCount(kMaxConcurrentRuns);
}

EngineClient::~EngineClient() {
    // The flag goes first so that running children can be stopped, then tasks not yet begun are
    // dropped. The wait must come last, because the tasks use this object and its config.
    quitting_->store(true);
    pool_.clear();
    pool_.waitForDone();
}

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
    // With four runs counted, a fifth call returns false and leaves the count at 4.
    if (running_ >= kMaxConcurrentRuns) return false;
    ++running_;
    QPointer<QObject> target(receiver);
    auto keep = toStdStrings(keepProfiles);
    auto parentEnvironment = toStdStrings(QProcessEnvironment::systemEnvironment().toStringList());
    pool_.start([this, target, keep = std::move(keep), readBrowserTabs, systemOnly,
                 parentEnvironment = std::move(parentEnvironment),
                 completion = std::move(completion), quitting = quitting_]() mutable {
        bool cancelled = false;
        const auto environment = engineEnvironment(parentEnvironment, keep, readBrowserTabs);
        EngineOutcome outcome =
            runOnce(*this, config_, environment, *quitting, systemOnly, cancelled);
        // Leaving here skips the decrement of running_. Once quitting_ is set that no longer
        // matters, as only the destructor sets it.
        if (cancelled || quitting->load()) return;
        // Posted to the client, which outlives this thread (its destructor waits for it); the
        // receiver is checked on the main thread, where it lives. The run counts as going until
        // its result is handed over, so the refusal and the result never race.
        QMetaObject::invokeMethod(
            this,
            [this, target, completion = std::move(completion), outcome = std::move(outcome)] {
                --running_;
                if (target) completion(outcome);
            },
            Qt::QueuedConnection);
    });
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
