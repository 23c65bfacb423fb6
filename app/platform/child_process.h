#pragma once

// What running the engine as a child needs from the operating system beyond POSIX: a file in
// memory for each of its streams, a descriptor that becomes readable when it ends, and its end
// tied to ours.

#include <sys/types.h>

namespace tarnwick {

// A new read-write file that lives in memory only, closed on exec; -1 with errno set on failure.
int openMemoryFile(const char* name);

// A descriptor, closed on exec, that becomes readable once child `pid` has ended and until it is
// reaped; -1 where the system offers none (the caller then looks for the end by polling).
int openExitDescriptor(pid_t pid);

// Called in the child between fork and exec (async-signal-safe): the child is killed when
// `parent` ends; when `parent` has ended already, the child ends at once.
void endWithParentInChild(pid_t parent);

}  // namespace tarnwick
