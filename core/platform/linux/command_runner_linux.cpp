#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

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
// other cannot block.
void drain(Fd& out, std::string& outText, Fd& err, std::string& errText) {
    char buffer[65536];
    pollfd fds[2] = {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}};
    std::string* texts[2] = {&outText, &errText};
    Fd* owners[2] = {&out, &err};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                owners[i]->reset();
                fds[i].fd = -1;
            }
        }
    }
}

class SpawnRunner final : public CommandRunner {
public:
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
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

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
        drain(outRead, result.output, errRead, result.errorOutput);

        int status = 0;
        pid_t waited;
        do {
            waited = ::waitpid(child, &status, 0);
        } while (waited < 0 && errno == EINTR);
        if (waited == child && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
        return result;
    }
};

}  // namespace

std::unique_ptr<CommandRunner> makeCommandRunner() { return std::make_unique<SpawnRunner>(); }

}  // namespace tarnwick
