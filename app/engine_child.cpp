#include "app/engine_child.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#ifdef __linux__
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace tarnwick {

namespace {

// How often the run looks at the cancel flag, which no signal announces.
constexpr int kCancelPollMs = 100;

// One read takes what the pipe holds, and a pipe holds at most 1 MiB (fs.pipe-max-size).
constexpr qsizetype kReadSlackBytes = 1 << 20;

// Appends `chunk`, giving `buffer` room for everything the limit allows at its first data: a
// buffer that doubles as it grows would, at the moment of each copy, hold its old and its new
// block, three times the limit at the worst. Reserved room is only address space until written.
void appendWithin(QByteArray& buffer, const QByteArray& chunk, qsizetype limitBytes) {
    if (chunk.isEmpty()) return;
    if (buffer.capacity() < limitBytes) buffer.reserve(limitBytes + kReadSlackBytes);
    buffer.append(chunk);
}

}  // namespace

EngineChildOutcome runEngineChild(const QString& program, const QProcessEnvironment& environment,
                                  const EngineChildLimits& limits, const std::atomic<bool>& cancel,
                                  const QStringList& arguments) {
    EngineChildOutcome outcome;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
#ifdef __linux__
    // A run still going when the application ends (killed, or quitting mid-run) ends with it
    // instead of carrying on under pid 1. The signal follows the thread that started the run,
    // which waits here until the run is over.
    process.setChildProcessModifier([parent = ::getpid()] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);  // the application ended before the line above
    });
#endif
    process.setProcessChannelMode(QProcess::SeparateChannels);

    // The output is taken as it arrives, one pipe's worth at a time, so what is held never
    // exceeds the limit by more than one read; waiting in steps instead would let QProcess buffer
    // everything a fast writer produces in between.
    QEventLoop loop;
    bool finished = false;
    auto stop = [&](bool& reason) {
        if (finished || process.state() == QProcess::NotRunning) return;
        reason = true;
        process.kill();
        loop.quit();
    };
    auto takeOutput = [&] {
        appendWithin(outcome.standardOutput, process.readAllStandardOutput(),
                     limits.maxOutputBytes);
        if (outcome.standardOutput.size() > limits.maxOutputBytes) stop(outcome.overflowed);
    };
    auto takeError = [&] {
        appendWithin(outcome.standardError, process.readAllStandardError(), limits.maxOutputBytes);
        if (outcome.standardError.size() > limits.maxOutputBytes) stop(outcome.overflowed);
    };
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, takeOutput);
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop, takeError);
    QObject::connect(&process, &QProcess::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });

    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        outcome.startError = process.errorString();
        return outcome;
    }
    outcome.started = true;

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { stop(outcome.timedOut); });
    deadline.start(limits.timeout);
    QTimer cancelPoll;
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (cancel.load()) stop(outcome.cancelled);
    });
    cancelPoll.start(kCancelPollMs);

    if (cancel.load()) {
        stop(outcome.cancelled);
    } else if (process.state() != QProcess::NotRunning) {
        loop.exec();
    }
    deadline.stop();
    cancelPoll.stop();
    QObject::disconnect(&process, nullptr, &loop, nullptr);

    if (outcome.timedOut || outcome.overflowed || outcome.cancelled) {
        process.waitForFinished(-1);
        return outcome;
    }
    // Whatever the child wrote just before it ended.
    process.waitForFinished(-1);
    outcome.standardOutput += process.readAllStandardOutput();
    outcome.standardError += process.readAllStandardError();
    if (outcome.standardOutput.size() > limits.maxOutputBytes ||
        outcome.standardError.size() > limits.maxOutputBytes) {
        outcome.overflowed = true;
        return outcome;
    }
    if (process.exitStatus() == QProcess::NormalExit) outcome.exitStatus = process.exitCode();
    return outcome;
}

}  // namespace tarnwick
