#include "app/platform/child_process.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tarnwick {

int openMemoryFile(const char* name) { return ::memfd_create(name, MFD_CLOEXEC); }

int openExitDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    // Linux 5.3 and later; a pidfd is always closed on exec. glibc 2.36 has no wrapper.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

void endWithParentInChild(pid_t parent) {
    // The signal follows the thread that forked, which is the main thread and lives as long as
    // the application.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // the application ended before the line above
}

}  // namespace tarnwick
