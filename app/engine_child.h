#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>

namespace tarnwick {

// What one run of the engine as a child process gave back.
struct EngineChildOutcome {
    bool started = false;
    QString startError;  // the system's description when it could not be started
    QByteArray standardOutput;
    QByteArray standardError;
    int exitStatus = -1;      // -1 when it did not exit normally (a signal, or stopped by us)
    bool timedOut = false;    // stopped because it ran past the time-out
    bool overflowed = false;  // stopped because it printed more than the output limit
    bool cancelled = false;   // stopped because the application is quitting
};

struct EngineChildLimits {
    std::chrono::milliseconds timeout{30000};
    qsizetype maxOutputBytes = 16 * 1024 * 1024;
};

// Runs `program` with `arguments` (by default the single argument "--json") and `environment`,
// reading both pipes while it runs (so a chatty engine never blocks on a full pipe), and waits for
// it. A child that runs past the time-out or prints past the output limit, or any child once
// `cancel` becomes true, is killed and reaped. Blocks: call it on a worker thread.
EngineChildOutcome runEngineChild(const QString& program, const QProcessEnvironment& environment,
                                  const EngineChildLimits& limits, const std::atomic<bool>& cancel,
                                  const QStringList& arguments = {QStringLiteral("--json")});

}  // namespace tarnwick
