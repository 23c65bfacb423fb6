/*
 * Runs a command to its end and collects its standard output through a pipe; failures show in the
 * fields of CommandOutput.
 */
#include "platform/command_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "common/utf8.h"
#include "platform/child_spawn.h"

namespace tarnwick {

CommandOutput run_command(const std::string& name, const std::vector<std::string>& arguments) {
    CommandOutput result;
    int fds[2];
    if (!open_cloexec_pipe(fds)) return result;

    std::vector<std::string> argv;
    argv.reserve(arguments.size() + 1);
    argv.push_back(name);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The parent must close its own write end after the spawn, or the read loop would never see
    // end of file.
    const auto pid = spawn_through_path(argv, fds[1]);
    ::close(fds[1]);
    if (!pid) {
        ::close(fds[0]);
        return result;
    }
    result.started = true;

    std::string raw;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) {
            raw.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(fds[0]);

    // Reaping comes after draining, since a child blocked on a full pipe could not exit.
    const int status = reap_child(pid.value());
    // A child ended by a signal keeps exit_status at -1.
    if (status != -1 && WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    result.output = replacingInvalidUtf8(raw);
    return result;
}

}  // namespace tarnwick
