#pragma once

#include <sys/types.h>

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace tarnwick {

// What one run of the engine as a child process gave back.
struct EngineChildOutcome {
    bool started = false;
    std::string startError;  // the system's description when it could not be started
    std::string standardOutput;
    std::string standardError;
    int exitStatus = -1;      // -1 when it did not exit normally (a signal, or stopped by us)
    bool timedOut = false;    // stopped because it ran past the time-out
    bool overflowed = false;  // stopped because it printed more than the output limit
};

struct EngineChildLimits {
    std::chrono::milliseconds timeout{30000};
    std::size_t maxOutputBytes = 16 * 1024 * 1024;  // each of standard output and error
};

// The program, the arguments after it, and the child's whole environment ("NAME=value").
struct EngineChildCommand {
    std::string program;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
};

// One run of the engine, driven by the event loop of the thread that starts it (the main
// thread): no thread waits on it, and nothing wakes while it runs. Its standard output and error
// go into files in memory that the kernel caps one byte past the output limit (a writer that
// reaches the cap is ended by SIGXFSZ), so a flooding engine is stopped as it writes and never
// costs more than the limit; its end is one event, its exit descriptor becoming readable (where
// the system has none, the end is looked for every 50 ms). Past the time-out it is killed.
// Standard input is the application's own. A run still going when the application ends is
// killed with it. Starting it costs the main thread one short wait, until the child's exec.
class EngineChild : public QObject {
    Q_OBJECT
public:
    // Takes the outcome by value: a large document is moved on, never copied.
    using Done = std::function<void(EngineChildOutcome)>;
    enum class EndWatch { exitDescriptor, polling };

    // Starts the child at once. `done` runs once, from the event loop, when the run is over
    // (also when it could not start); never from inside the constructor. `done` may delete this
    // object.
    EngineChild(EngineChildCommand command, EngineChildLimits limits, Done done,
                QObject* parent = nullptr, EndWatch watch = EndWatch::exitDescriptor);
    // A child still running is killed and reaped; `done` does not run.
    ~EngineChild() override;

    EngineChild(const EngineChild&) = delete;
    EngineChild& operator=(const EngineChild&) = delete;

    // The child's pid while it runs, else 0.
    pid_t pid() const { return pid_; }

private:
    void start(EngineChildCommand& command, EndWatch watch);
    void failToStart(std::string why);
    void checkEnded();
    void collect(int waitStatus);
    void finish();
    void closeAll();

    EngineChildLimits limits_;
    Done done_;
    EngineChildOutcome outcome_;
    pid_t pid_ = 0;
    int stdoutFd_ = -1;
    int stderrFd_ = -1;
    int exitFd_ = -1;
    QSocketNotifier* exitNotifier_ = nullptr;
    QTimer endPoll_;
    QTimer deadline_;
};

}  // namespace tarnwick
