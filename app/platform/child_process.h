#pragma once

// Starting the engine as a child the way the application needs it: cheaply from a large process,
// its streams in files in memory, its end one readable descriptor, and its life tied to ours.

#include <sys/types.h>

#include <cstdint>

namespace tarnwick {

// What a child is started with. Its standard input is ours.
struct ChildLaunch {
    const char* program = nullptr;  // a path, used as given (no search)
    char* const* argv = nullptr;    // argv[0] first, NULL-terminated
    char* const* envp = nullptr;    // "NAME=value" entries, NULL-terminated
    int standardOutputFd = -1;
    int standardErrorFd = -1;
    // The largest file the child may write (its file-size limit): a write past it fails and the
    // writer gets SIGXFSZ.
    std::uint64_t maxFileBytes = 0;
};

struct LaunchedChild {
    pid_t pid = -1;   // -1 when it was not started
    int error = 0;    // then why: the error number of making the process or of the exec
    int exitFd = -1;  // becomes readable once the child has ended; -1 where the system has none
};

// Starts `launch.program` and returns once the child runs it or failed to (a failed exec is
// reaped here). The child has default signal dispositions, an empty signal mask and no core
// file, and is killed when the calling thread ends. Call it from the main thread.
LaunchedChild launchChild(const ChildLaunch& launch);

// A new read-write file that lives in memory only, closed on exec; -1 with errno set on failure.
int openMemoryFile(const char* name);

}  // namespace tarnwick
