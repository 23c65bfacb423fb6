#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/command_runner.h"

extern char** environ;

namespace tarnwick {
namespace {

// Closes a descriptor once, on every path out.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// posix_spawn with an absolute path: no shell and no PATH search, so an argument can never
// become a command. The child gets /dev/null as standard input, one pipe each for standard
// output and error, default signal dispositions and an empty signal mask whatever the calling
// thread has set.
// Reads both pipes to their ends together, so a child that fills one while we wait on the
// other cannot block. Stops early, saying why, when the deadline passes or a stream passes
// `maxBytes`.
enum class Drained { ended, timedOut, truncated };
Drained drain(Fd& out, std::string& outText, Fd& err, std::string& errText,
              std::chrono::steady_clock::time_point deadline, std::size_t maxBytes) {
    char buffer[65536];
    pollfd fds[2] = {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}};
    std::string* texts[2] = {&outText, &errText};
    Fd* owners[2] = {&out, &err};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Drained::timedOut;
        const int ready =
            ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 60000)));
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                const std::size_t room = maxBytes - std::min(maxBytes, texts[i]->size());
                texts[i]->append(buffer, std::min(room, static_cast<size_t>(n)));
                if (static_cast<size_t>(n) > room) return Drained::truncated;
            } else if (n == 0 || errno != EINTR) {
                owners[i]->reset();
                fds[i].fd = -1;
            }
        }
    }
    return Drained::ended;
}

// Waits for the child until the deadline; true when it was reaped, with its status.
bool reap(pid_t child, int& status, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const pid_t waited = ::waitpid(child, &status, WNOHANG);
        if (waited == child) return true;
        if (waited < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::usleep(2000);
    }
}

class SpawnRunner final : public CommandRunner {
public:
    explicit SpawnRunner(CommandLimits limits) : limits_(limits) {}

    CommandResult run(const std::string& path, const std::vector<std::string>& arguments) override {
        CommandResult result;
        if (path.empty() || path.front() != '/') return result;

        int outFds[2];
        int errFds[2];
        if (::pipe2(outFds, O_CLOEXEC) != 0) return result;
        Fd outRead(outFds[0]);
        Fd outWrite(outFds[1]);
        if (::pipe2(errFds, O_CLOEXEC) != 0) return result;
        Fd errRead(errFds[0]);
        Fd errWrite(errFds[1]);

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, outWrite.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errWrite.get(), STDERR_FILENO);
        sigset_t all;
        sigset_t none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setsigmask(&attributes, &none);
        // A process group of its own, so that a tool past its limits is killed with whatever it
        // started.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

        std::vector<char*> argv;
        argv.reserve(arguments.size() + 2);
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);

        pid_t child = -1;
        int spawnError =
            ::posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        outWrite.reset();
        errWrite.reset();
        if (spawnError != 0) return result;
        result.started = true;
        const auto deadline = std::chrono::steady_clock::now() + limits_.timeout;
        const Drained drained = drain(outRead, result.output, errRead, result.errorOutput, deadline,
                                      limits_.maxOutputBytes);
        int status = 0;
        // A tool that closed its output may still run: it gets the rest of its time to exit.
        bool reaped = drained == Drained::ended && reap(child, status, deadline);
        if (!reaped) {
            ::kill(-child, SIGKILL);
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            result.timedOut = drained != Drained::truncated;
            result.truncated = drained == Drained::truncated;
            return result;
        }
        if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
        return result;
    }

private:
    CommandLimits limits_;
};

}  // namespace

std::unique_ptr<CommandRunner> makeCommandRunner(CommandLimits limits) {
    return std::make_unique<SpawnRunner>(limits);
}

}  // namespace tarnwick
