#include "platform/child_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace tarnwick {

namespace {

// posix_spawn's C objects, destroyed on every path.
class SpawnSetup {
public:
    SpawnSetup() {
        ok_ = posix_spawn_file_actions_init(&actions_) == 0;
        attr_ok_ = posix_spawnattr_init(&attr_) == 0;
    }
    ~SpawnSetup() {
        if (ok_) posix_spawn_file_actions_destroy(&actions_);
        if (attr_ok_) posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Sets up the child's streams and signals; the error number on failure, else 0.
    int prepare(int stdout_fd) {
        if (!ok_ || !attr_ok_) return ENOMEM;
        int rc = posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        if (rc == 0) {
            rc = stdout_fd >= 0
                     ? posix_spawn_file_actions_adddup2(&actions_, stdout_fd, 1)
                     : posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
        }
        if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
        // The engine ignores SIGPIPE, and an ignored signal would stay ignored across exec.
        sigset_t pipe_only, none;
        sigemptyset(&pipe_only);
        sigaddset(&pipe_only, SIGPIPE);
        sigemptyset(&none);
        if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr_, &pipe_only);
        if (rc == 0) rc = posix_spawnattr_setsigmask(&attr_, &none);
        // A process group of its own, so that a child past its time is ended with whatever it
        // started (notify-send's helpers, a tool's own children).
        if (rc == 0) rc = posix_spawnattr_setpgroup(&attr_, 0);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP;
#ifdef POSIX_SPAWN_CLOEXEC_DEFAULT
        // WORKAROUND: macOS has no pipe2, so a pipe is marked close-on-exec a moment after it
        // opens; closing every descriptor not named above keeps one opened meanwhile by another
        // thread out of this child.
        flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
        if (rc == 0) rc = posix_spawnattr_setflags(&attr_, flags);
        return rc;
    }

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attr() const { return &attr_; }

private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attr_{};
    bool ok_ = false;
    bool attr_ok_ = false;
};

}  // namespace

Result<pid_t> spawn_through_path(const std::vector<std::string>& argv, int stdout_fd) {
    if (argv.empty()) return Error{"no command to start", {}};
    SpawnSetup setup;
    if (int rc = setup.prepare(stdout_fd); rc != 0) {
        return Error{"could not prepare " + argv[0], {std::strerror(rc)}};
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // glibc reports a failed exec (missing tool, not executable) as the result of this call.
    const int rc =
        posix_spawnp(&pid, argv[0].c_str(), setup.actions(), setup.attr(), args.data(), environ);
    if (rc != 0) return Error{"could not start " + argv[0], {std::strerror(rc)}};
    return pid;
}

bool open_cloexec_pipe(int fds[2]) {
#ifdef __linux__
    return ::pipe2(fds, O_CLOEXEC) == 0;
#else
    // WORKAROUND: macOS has no pipe2 (see POSIX_SPAWN_CLOEXEC_DEFAULT above for the gap).
    if (::pipe(fds) != 0) return false;
    for (int i = 0; i < 2; ++i) {
        if (::fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return false;
        }
    }
    return true;
#endif
}

void end_child_group(pid_t pid) {
    if (pid <= 1) return;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

int reap_child(pid_t pid) {
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, 0) == pid) return status;
        if (errno != EINTR) return -1;
    }
}

}  // namespace tarnwick
