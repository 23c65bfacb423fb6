#include "app/engine_child.h"

#include <QElapsedTimer>
#include <QProcess>

namespace tarnwick {

namespace {

// How often the wait looks at the clock, the output size and the cancel flag.
constexpr int kPollMs = 100;

}  // namespace

EngineChildOutcome runEngineChild(const QString& program, const QProcessEnvironment& environment,
                                  const EngineChildLimits& limits,
                                  const std::atomic<bool>& cancel) {
    EngineChildOutcome outcome;
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("--json")});
    process.setProcessEnvironment(environment);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        outcome.startError = process.errorString();
        return outcome;
    }
    outcome.started = true;

    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        const bool finished = process.waitForFinished(kPollMs);
        outcome.standardOutput += process.readAllStandardOutput();
        outcome.standardError += process.readAllStandardError();
        if (finished || process.state() == QProcess::NotRunning) break;
        if (cancel.load()) {
            outcome.cancelled = true;
        } else if (outcome.standardOutput.size() > limits.maxOutputBytes ||
                   outcome.standardError.size() > limits.maxOutputBytes) {
            outcome.overflowed = true;
        } else if (elapsed.elapsed() > limits.timeout.count()) {
            outcome.timedOut = true;
        } else {
            continue;
        }
        process.kill();
        process.waitForFinished(-1);
        return outcome;
    }
    if (process.exitStatus() == QProcess::NormalExit) outcome.exitStatus = process.exitCode();
    return outcome;
}

}  // namespace tarnwick
