#include "app/engine_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QMetaObject>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "app/platform/child_process.h"

namespace tarnwick {

namespace {

// How often the end is looked for where the system gives no exit descriptor.
constexpr int kEndPollMs = 50;
// How long the destructor waits for a killed child to be reaped.
constexpr int kReapAfterKillMs = 2000;

// A descriptor at 3 or above: one of 0-2 (the application started with a standard stream
// closed) would be overwritten by the child's own redirections.
int aboveStandardStreams(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The NULL-terminated pointer arrays execve takes, pointing into strings that outlive them.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A whole file from the start, or nothing when it cannot be read.
std::string readFromStart(int fd, std::size_t size) {
    std::string text(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, text.data() + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    return text;
}

std::size_t fileSize(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 0) return 0;
    return static_cast<std::size_t>(st.st_size);
}

}  // namespace

EngineChild::EngineChild(EngineChildCommand command, EngineChildLimits limits, Done done,
                         QObject* parent, EndWatch watch)
    : QObject(parent), limits_(limits), done_(std::move(done)) {
    endPoll_.setInterval(kEndPollMs);
    connect(&endPoll_, &QTimer::timeout, this, &EngineChild::checkEnded);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (pid_ <= 0) return;
        outcome_.timedOut = true;
        ::kill(pid_, SIGKILL);  // its end arrives as any other
    });
    start(command, watch);
}

EngineChild::~EngineChild() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        // A killed child ends at once unless the kernel holds it in an uninterruptible wait; one
        // held past the wait is left to be reaped by init after the application ends.
        for (int waited = 0; waited < kReapAfterKillMs; waited += 5) {
            const pid_t got = ::waitpid(pid_, nullptr, WNOHANG);
            if (got != 0 && !(got < 0 && errno == EINTR)) break;
            ::usleep(5000);
        }
        pid_ = 0;
    }
    closeAll();
}

void EngineChild::start(EngineChildCommand& command, EndWatch watch) {
    stdoutFd_ = aboveStandardStreams(openMemoryFile("tarnwick-stdout"));
    if (stdoutFd_ < 0)
        return failToStart(std::string("no memory file for its output: ") + std::strerror(errno));
    stderrFd_ = aboveStandardStreams(openMemoryFile("tarnwick-stderr"));
    if (stderrFd_ < 0)
        return failToStart(std::string("no memory file for its output: ") + std::strerror(errno));

    command.arguments.insert(command.arguments.begin(), command.program);  // argv[0]
    const std::vector<char*> argv = pointersTo(command.arguments);
    const std::vector<char*> envp = pointersTo(command.environment);

    ChildLaunch launch;
    launch.program = command.program.c_str();
    launch.argv = argv.data();
    launch.envp = envp.data();
    launch.standardOutputFd = stdoutFd_;
    launch.standardErrorFd = stderrFd_;
    // One byte past the output limit: the file shows the overflow, and the writer is stopped.
    launch.maxFileBytes = static_cast<std::uint64_t>(limits_.maxOutputBytes) + 1;
    const LaunchedChild child = launchChild(launch);
    // What the exec said is the system's own description of the program.
    if (child.pid < 0) return failToStart(std::strerror(child.error));
    pid_ = child.pid;
    exitFd_ = child.exitFd;
    if (watch == EndWatch::polling) closeFd(exitFd_);
    if (exitFd_ >= 0) {
        exitNotifier_ = new QSocketNotifier(exitFd_, QSocketNotifier::Read, this);
        connect(exitNotifier_, &QSocketNotifier::activated, this, &EngineChild::checkEnded);
    } else {
        endPoll_.start();
    }
    deadline_.start(limits_.timeout);
}

void EngineChild::failToStart(std::string why) {
    outcome_.startError = std::move(why);
    closeAll();
    // From the event loop, as every other end.
    QMetaObject::invokeMethod(this, &EngineChild::finish, Qt::QueuedConnection);
}

void EngineChild::checkEnded() {
    if (pid_ <= 0) return;
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(pid_, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == 0) {
        // Still running. An exit descriptor that says otherwise would say so again at once, for
        // ever: the end is looked for by polling instead.
        if (exitNotifier_ != nullptr && sender() == exitNotifier_) {
            exitNotifier_->setEnabled(false);
            endPoll_.start();
        }
        return;
    }
    pid_ = 0;
    // Reaped by someone else (a process-wide SIGCHLD handler): the output is all there is.
    collect(got < 0 ? -1 : status);
    finish();
}

void EngineChild::collect(int waitStatus) {
    outcome_.started = true;
    if (waitStatus != -1 && WIFEXITED(waitStatus)) outcome_.exitStatus = WEXITSTATUS(waitStatus);
    const std::size_t outBytes = fileSize(stdoutFd_);
    const std::size_t errBytes = fileSize(stderrFd_);
    if (outBytes > limits_.maxOutputBytes || errBytes > limits_.maxOutputBytes ||
        (waitStatus != -1 && WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == SIGXFSZ)) {
        outcome_.overflowed = true;
        outcome_.exitStatus = -1;
        return;  // nothing of it is worth holding
    }
    outcome_.standardOutput = readFromStart(stdoutFd_, outBytes);
    outcome_.standardError = readFromStart(stderrFd_, errBytes);
}

void EngineChild::finish() {
    closeAll();
    Done done = std::move(done_);
    done_ = nullptr;
    if (done) done(std::move(outcome_));  // last: it may delete this object
}

void EngineChild::closeAll() {
    endPoll_.stop();
    deadline_.stop();
    if (exitNotifier_ != nullptr) {
        // Off before its descriptor is closed; deleted later, as it may be the one signalling.
        exitNotifier_->setEnabled(false);
        exitNotifier_->deleteLater();
        exitNotifier_ = nullptr;
    }
    closeFd(exitFd_);
    closeFd(stdoutFd_);
    closeFd(stderrFd_);
}

}  // namespace tarnwick
