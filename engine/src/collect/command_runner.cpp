/*
 * Runs a program looked up through PATH, waits for it to end and returns its standard output as
 * valid UTF-8 with its exit status. The child reads from and sends its errors to /dev/null, and
 * only its output reaches the parent, through a pipe. Fds closes what is still open on every early
 * return.
 */
#include "collect/command_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "common/utf8.h"

extern char** environ;

namespace tarnwick {

namespace {

// Closes the descriptors it holds when it goes out of scope.
struct Fds {
    int fd[2] = {-1, -1};
    ~Fds() {
        for (const int f : fd) {
            if (f >= 0) ::close(f);
        }
    }
    void close_one(int i) {
        if (fd[i] >= 0) ::close(fd[i]);
        // Marking the slot as closed stops the destructor from closing a number that may have been
        // reused since.
        fd[i] = -1;
    }
};

}  // namespace

CommandOutput run_command(const std::string& name, const std::vector<std::string>& arguments) {
    CommandOutput result;
    Fds out;
    // Both ends close on exec; the child keeps only the copy made by dup2, which does not inherit
    // the flag.
    if (::pipe2(out.fd, O_CLOEXEC) != 0) return result;

    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return result;
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, out.fd[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(name.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, name.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go before the reading starts, or read would never see the end of
    // the output.
    out.close_one(1);
    if (rc != 0) return result;
    result.started = true;

    std::string raw;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(out.fd[0], buf, sizeof buf);
        if (n > 0) {
            raw.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    out.close_one(0);

    int status = 0;
    // Reaping follows the reading: a child blocked on a full pipe would never exit.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return result;
    }
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    result.output = to_valid_utf8(raw);
    return result;
}

}  // namespace tarnwick
