#include "app/platform/child_process.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#ifndef CLONE_PIDFD
#define CLONE_PIDFD 0x00001000  // Linux 5.2; older kernels ignore it and leave the pidfd unset
#endif

// WORKAROUND: AddressSanitizer takes a child that shares the parent's memory for the parent's
// own thread and garbles the parent's stack shadow (its runtime says so of vfork), so a
// sanitized build forks: the same child, at the cost of copying the page tables.
#if defined(__SANITIZE_ADDRESS__)
#define PELLMARK_CHILD_SHARES_MEMORY 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELLMARK_CHILD_SHARES_MEMORY 0
#endif
#endif
#ifndef PELLMARK_CHILD_SHARES_MEMORY
#define PELLMARK_CHILD_SHARES_MEMORY 1
#endif

namespace tarnwick {

namespace {

// Room for the child's few calls before exec; glibc's posix_spawn takes about as much.
constexpr std::size_t kChildStackBytes = 64 * 1024;

struct ChildSetup {
    const ChildLaunch* launch;
    pid_t parent;
    struct rlimit fileCap;
    struct rlimit noCore;
    int execError;  // written by the child when the exec fails
    int reportFd;   // a forked child writes execError here too (-1 with shared memory)
};

[[noreturn]] void failInChild(ChildSetup* setup, int error) {
    setup->execError = error;
    if (setup->reportFd >= 0) {
        [[maybe_unused]] const ssize_t said = ::write(setup->reportFd, &error, sizeof error);
    }
    ::_exit(127);
}

// Runs in the child on a stack of its own, in the parent's memory, while the parent waits until
// it has called exec or ended: system calls only, no allocation, and nothing written but
// `execError`. The parent blocked every signal around the clone, so none arrives here before the
// dispositions are back at their defaults: a handler of the parent's would run on shared memory.
__attribute__((no_sanitize_address)) int childMain(void* data) {
    auto* setup = static_cast<ChildSetup*>(data);
    for (int signal = 1; signal < _NSIG; ++signal) {
        struct sigaction action {};
        if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_DFL) continue;
        // An ignored signal stays ignored across exec; the session bus library ignores SIGPIPE,
        // and SIGXFSZ must end a writer that passes the output limit.
        if (action.sa_handler == SIG_IGN && signal != SIGPIPE && signal != SIGXFSZ) continue;
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        ::sigaction(signal, &byDefault, nullptr);
    }
    // The signal follows the thread that started the child, the main thread, which lives as long
    // as the application.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != setup->parent) ::_exit(127);  // the application ended before the line above
    const ChildLaunch& launch = *setup->launch;
    if (::dup2(launch.standardOutputFd, STDOUT_FILENO) < 0 ||
        ::dup2(launch.standardErrorFd, STDERR_FILENO) < 0 ||
        ::setrlimit(RLIMIT_FSIZE, &setup->fileCap) != 0 ||
        ::setrlimit(RLIMIT_CORE, &setup->noCore) != 0) {
        failInChild(setup, errno);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(launch.program, launch.argv, launch.envp);
    failInChild(setup, errno);
}

// Starts childMain and returns once it has called exec or ended, with its pid (or -1 and errno
// set), and its pidfd where the system gives one.
pid_t startChildMain(ChildSetup& setup, int& pidfd) {
#if PELLMARK_CHILD_SHARES_MEMORY
    void* stack = ::mmap(nullptr, kChildStackBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return -1;
    // The child shares our memory until its exec, and we wait for that (as posix_spawn does):
    // copying the application's page tables for a fork would cost about 2 ms a run. Only the
    // parent-death signal needs more than posix_spawn offers.
    const pid_t pid = ::clone(childMain, static_cast<char*>(stack) + kChildStackBytes,
                              CLONE_VM | CLONE_VFORK | CLONE_PIDFD | SIGCHLD, &setup, &pidfd);
    const int cloneError = errno;
    ::munmap(stack, kChildStackBytes);
    errno = cloneError;
    return pid;
#else
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return -1;
    setup.reportFd = report[1];
    const pid_t pid = ::fork();
    if (pid == 0) childMain(&setup);
    const int forkError = errno;
    ::close(report[1]);
    if (pid > 0) {
        // Nothing to read once the exec closed the pipe; the error number when it failed.
        int error = 0;
        ssize_t n;
        while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        if (n == static_cast<ssize_t>(sizeof error)) setup.execError = error;
        pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    }
    ::close(report[0]);
    errno = forkError;
    return pid;
#endif
}

}  // namespace

LaunchedChild launchChild(const ChildLaunch& launch) {
    LaunchedChild launched;
    ChildSetup setup{&launch, ::getpid(), {}, {}, 0, -1};
    ::getrlimit(RLIMIT_FSIZE, &setup.fileCap);
    if (setup.fileCap.rlim_max == RLIM_INFINITY || launch.maxFileBytes <= setup.fileCap.rlim_max) {
        setup.fileCap.rlim_cur = static_cast<rlim_t>(launch.maxFileBytes);
    }
    ::getrlimit(RLIMIT_CORE, &setup.noCore);
    setup.noCore.rlim_cur = 0;

    sigset_t all;
    sigset_t before;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &before);
    int pidfd = -1;
    const pid_t pid = startChildMain(setup, pidfd);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) {
        launched.error = cloneError;
        return launched;
    }
    if (setup.execError != 0) {
        // The child has ended already.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        if (pidfd >= 0) ::close(pidfd);
        launched.error = setup.execError;
        return launched;
    }
    launched.pid = pid;
    launched.exitFd = pidfd;
    return launched;
}

int openMemoryFile(const char* name) { return ::memfd_create(name, MFD_CLOEXEC); }

}  // namespace tarnwick
