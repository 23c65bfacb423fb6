#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "error.h"

namespace tarnwick {

// Starts `argv[0]` found through PATH with `argv` and the engine's environment. Standard input and
// standard error are /dev/null; standard output is `stdout_fd` (duplicated), or /dev/null when it
// is -1. The child starts with the default action for SIGPIPE (which the engine ignores) and an
// empty signal mask, in a process group of its own (end it with end_child_group). The caller owns
// the child and must reap it.
Result<pid_t> spawn_through_path(const std::vector<std::string>& argv, int stdout_fd = -1);

// Opens a pipe whose two ends are closed on exec, so that no other child inherits them; false on
// failure.
bool open_cloexec_pipe(int fds[2]);

// Kills the child `pid` and every process of its group with SIGKILL.
void end_child_group(pid_t pid);

// Waits for `pid` to end, retrying on interruption; returns its wait status, or -1 when it was
// not this process's child.
int reap_child(pid_t pid);

}  // namespace tarnwick
