/*
 * Runs programs for tests in two ways. runProgram spawns one, collects both output streams through
 * pipes until they close, and returns only after reaping it. ChildProcess forks one that writes to
 * files and runs alongside the test; wait() polls for its end, and the destructor kills and reaps
 * it if no wait() has done so. Here pid_ above zero means a child is still to be reaped.
 */
#include "testing/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "testing/spawn_vectors.h"

namespace tarnwick::testing {

ProgramRun runProgram(const std::string& path, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& extraEnv, bool closedStdout) {
    // Close-on-exec keeps the original pipe ends out of the program; the dup2 copies on its stdout
    // and stderr stay open across exec.
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

    std::vector<std::string> all = {path};
    all.insert(all.end(), args.begin(), args.end());
    SpawnVectors vectors(std::move(all), extraEnv);

    // With no read end left, the program's writes to stdout fail with EPIPE or raise SIGPIPE, as
    // when a reader has gone away.
    if (closedStdout) ::close(out[0]);
    pid_t pid = 0;
    const int rc =
        ::posix_spawn(&pid, path.c_str(), &actions, nullptr, vectors.argv(), vectors.envp());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (rc != 0) {
        if (!closedStdout) ::close(out[0]);
        ::close(err[0]);
        throw std::runtime_error("could not start " + path);
    }

    ProgramRun run;
    std::vector<pollfd> fds;
    if (!closedStdout) fds.push_back({out[0], POLLIN, 0});
    fds.push_back({err[0], POLLIN, 0});
    char buf[65536];
    // Both pipes are drained together, because a program blocked on one full pipe would never
    // finish the other. A pipe ends only when every holder of its write end has closed it,
    // including children the program left behind.
    while (!fds.empty()) {
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        for (std::size_t i = 0; i < fds.size();) {
            if (fds[i].revents == 0) {
                ++i;
                continue;
            }
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (fds[i].fd == err[0] ? run.err : run.out).append(buf, static_cast<std::size_t>(n));
                ++i;
            } else {
                ::close(fds[i].fd);
                // The next entry moves into slot i, so i stays put.
                fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Exit code 3 gives 3; death by a signal gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::filesystem::path& stdoutFile,
                           const std::filesystem::path& stderrFile) {
    // Everything that allocates is built before the fork, since another thread could hold the
    // allocator's lock at that moment.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::string out = stdoutFile.string(), err = stderrFile.string();
    pid_ = ::fork();
    if (pid_ == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // _exit skips the exit handlers and stdio buffers copied from the test process.
        if (in < 0 || o < 0 || e < 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

// Returns the raw wait status, so exit code 3 arrives as 768 (3 << 8). The child is checked before
// the deadline, so even a zero limit looks once; on nullopt it keeps running.
std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // Keeps the destructor from signalling a pid that may since have been reused.
            pid_ = -1;
            return status;
        }
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace tarnwick::testing
