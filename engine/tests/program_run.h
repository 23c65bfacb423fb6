#pragma once

// Runs a built program the way a user or script would, and captures what it did.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "spawn_vectors.h"

namespace tarnwick {

struct ProgramRun {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs `path` with `args` and the current environment plus `extra_env`. With `closed_stdout`
// the program's standard output is a pipe whose reading end is already closed.
inline ProgramRun run_program(const std::string& path, const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& extra_env = {},
                              bool closed_stdout = false) {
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
    SpawnVectors vectors(std::move(all), extra_env);

    if (closed_stdout) ::close(out[0]);
    pid_t pid = 0;
    const int rc =
        ::posix_spawn(&pid, path.c_str(), &actions, nullptr, vectors.argv(), vectors.envp());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (rc != 0) throw std::runtime_error("could not start " + path);

    ProgramRun run;
    std::vector<pollfd> fds;
    if (!closed_stdout) fds.push_back({out[0], POLLIN, 0});
    fds.push_back({err[0], POLLIN, 0});
    char buf[65536];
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
                fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace tarnwick
