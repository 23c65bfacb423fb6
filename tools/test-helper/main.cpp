// pellmark-test-helper: a process that only sleeps, for tests that need real processes.
//
// Its argument vector is never interpreted, so a test can start it under any name and with any
// arguments (through a symlink named like the program it stands for, and any argv[0]). What it
// does is chosen through the environment:
//
//   PELLMARK_HELPER_READY=FILE     append "pid ppid\n" to FILE once the process is set up
//   PELLMARK_HELPER_RECORD=FILE    on SIGTERM append "pid tag\n" to FILE, then exit
//   PELLMARK_HELPER_TAG=TEXT       the tag written by RECORD (default "-")
//   PELLMARK_HELPER_SETTLED=FILE   on the first real-time signal (SIGRTMIN) append "pid\n" to
//                                  FILE: every standard signal sent before it has been handled
//   PELLMARK_HELPER_IGNORE_TERM=1  ignore SIGTERM (only SIGKILL ends it)
//   PELLMARK_HELPER_COMM=NAME      set the kernel's short name (prctl PR_SET_NAME)
//   PELLMARK_HELPER_ALLOC_MB=N     allocate and touch N MiB of private memory
//   PELLMARK_HELPER_GROW_MB_PER_MINUTE=N  once ready, allocate and touch N MiB more every minute
//                                  (a little each second), like a leak
//   PELLMARK_HELPER_GROW_LIMIT_MB=M       stop growing after M MiB
//   PELLMARK_HELPER_THRASH_FILE=FILE      once ready, read FILE from the disk again and again
//                                  (its cached pages dropped before each pass): in a small memory
//                                  cgroup every page read needs reclaim, which the kernel counts
//                                  as stalling on memory
//   PELLMARK_HELPER_DEPTH=D        build a tree: D further levels of children below this one
//   PELLMARK_HELPER_FANOUT=K       children per level (default 1)
//   PELLMARK_HELPER_RESPAWN=1      fork a replacement whenever a child dies
//   PELLMARK_HELPER_DETACH=1       double fork: the started process exits once its grandchild,
//                                  which carries on, is ready; the grandchild is adopted
//   PELLMARK_HELPER_ZOMBIE=FILE    before READY, fork a child that exits at once and is never
//                                  collected (a zombie, state Z) and append "pid\n" to FILE
//
// Children are made with fork() alone, so they keep the parent's name and argument vector.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

volatile sig_atomic_t g_child_died = 0;
const char* g_record = nullptr;
const char* g_settled = nullptr;
const char* g_tag = "-";

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

void append_line(const char* path, const std::string& line) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t n = ::write(fd, line.data(), line.size());
    (void)n;
    ::close(fd);
}

void on_term(int) {
    if (g_record) {
        // snprintf is not async-signal-safe in theory, but this process does nothing else.
        char buf[96];
        int len = std::snprintf(buf, sizeof buf, "%d %s\n", static_cast<int>(::getpid()), g_tag);
        int fd = ::open(g_record, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ssize_t n = ::write(fd, buf, static_cast<size_t>(len));
            (void)n;
            ::close(fd);
        }
    }
    ::_exit(0);
}

// The kernel delivers pending standard signals before real-time ones, so by the time this runs,
// a SIGTERM or SIGSTOP sent earlier has had its effect (a stopped process never gets here).
void on_settle(int) {
    if (!g_settled) return;
    char buf[32];
    int len = std::snprintf(buf, sizeof buf, "%d\n", static_cast<int>(::getpid()));
    int fd = ::open(g_settled, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t n = ::write(fd, buf, static_cast<size_t>(len));
    (void)n;
    ::close(fd);
}

void on_child(int) { g_child_died = 1; }

void allocate(long mb) {
    if (mb <= 0) return;
    const size_t bytes = static_cast<size_t>(mb) << 20;
    auto* p = static_cast<char*>(std::malloc(bytes));
    if (!p) return;
    for (size_t i = 0; i < bytes; i += 4096) p[i] = static_cast<char>(i);
    // The block is never read again; without this the optimiser drops the malloc and the stores.
    __asm__ volatile("" : : "r"(p) : "memory");
}

[[noreturn]] void thrash(const char* path) {
    std::vector<char> block(1 << 20);
    for (;;) {
        int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) ::_exit(1);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        while (::read(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
}

// Forks one child that continues as a helper with one level less.
pid_t spawn_child(int depth_left) {
    pid_t pid = ::fork();
    if (pid == 0) {
        std::string d = std::to_string(depth_left);
        ::setenv("PELLMARK_HELPER_DEPTH", d.c_str(), 1);
        return 0;
    }
    return pid;
}

}  // namespace

int main() {
    g_record = env("PELLMARK_HELPER_RECORD");
    g_settled = env("PELLMARK_HELPER_SETTLED");
    if (const char* t = env("PELLMARK_HELPER_TAG")) g_tag = t;

    if (env("PELLMARK_HELPER_DETACH")) {
        ::unsetenv("PELLMARK_HELPER_DETACH");
        pid_t mid = ::fork();
        if (mid < 0) return 1;
        if (mid > 0) {
            // Wait for the middle process, then for the grandchild's ready line if asked.
            int status = 0;
            ::waitpid(mid, &status, 0);
            return 0;
        }
        ::setsid();
        pid_t grand = ::fork();
        if (grand != 0) ::_exit(grand < 0 ? 1 : 0);
        // The grandchild's parent has exited: it is adopted by the nearest subreaper or pid 1.
        for (int i = 0; i < 200 && ::getppid() == mid; ++i) ::usleep(5000);
    }

    int depth = env("PELLMARK_HELPER_DEPTH") ? std::atoi(env("PELLMARK_HELPER_DEPTH")) : 0;
    int fanout = env("PELLMARK_HELPER_FANOUT") ? std::atoi(env("PELLMARK_HELPER_FANOUT")) : 1;
    bool respawn = env("PELLMARK_HELPER_RESPAWN") != nullptr;

    // Children inherit the handlers, the name and the memory setting before they fork.
    if (env("PELLMARK_HELPER_IGNORE_TERM")) {
        ::signal(SIGTERM, SIG_IGN);
    } else {
        ::signal(SIGTERM, on_term);
    }
    ::signal(SIGRTMIN, on_settle);
    if (const char* comm = env("PELLMARK_HELPER_COMM")) ::prctl(PR_SET_NAME, comm, 0, 0, 0);

    std::vector<pid_t> children;
    while (depth > 0) {
        bool became_child = false;
        for (int i = 0; i < fanout; ++i) {
            pid_t c = spawn_child(depth - 1);
            if (c == 0) {
                became_child = true;
                break;
            }
            if (c > 0) children.push_back(c);
        }
        if (!became_child) break;
        children.clear();
        depth -= 1;
    }

    if (respawn) {
        struct sigaction sa {};
        sa.sa_handler = on_child;
        ::sigaction(SIGCHLD, &sa, nullptr);
    }

    if (const char* mb = env("PELLMARK_HELPER_ALLOC_MB")) allocate(std::atol(mb));

    if (const char* zombieFile = env("PELLMARK_HELPER_ZOMBIE")) {
        const pid_t zombie = ::fork();
        if (zombie == 0) ::_exit(0);
        if (zombie > 0) {
            // Waits until it has ended without collecting it (WNOWAIT), so it stays a zombie.
            siginfo_t info{};
            while (::waitid(P_PID, static_cast<id_t>(zombie), &info, WEXITED | WNOWAIT) < 0 &&
                   errno == EINTR) {
            }
            append_line(zombieFile, std::to_string(zombie) + "\n");
        }
    }

    if (const char* ready = env("PELLMARK_HELPER_READY")) {
        append_line(ready, std::to_string(::getpid()) + " " + std::to_string(::getppid()) + "\n");
    }

    if (const char* file = env("PELLMARK_HELPER_THRASH_FILE")) thrash(file);

    if (const char* rate = env("PELLMARK_HELPER_GROW_MB_PER_MINUTE")) {
        const double perSecond = std::atof(rate) / 60.0;
        const char* limitText = env("PELLMARK_HELPER_GROW_LIMIT_MB");
        const double limit = limitText ? std::atof(limitText) : 1e18;
        double owed = 0, grown = 0;
        while (perSecond > 0 && grown < limit) {
            ::sleep(1);
            owed += perSecond;
            const long whole = static_cast<long>(owed);
            allocate(whole);
            owed -= static_cast<double>(whole);
            grown += static_cast<double>(whole);
        }
    }

    for (;;) {
        ::pause();
        if (g_child_died) {
            g_child_died = 0;
            int status = 0;
            pid_t dead;
            while ((dead = ::waitpid(-1, &status, WNOHANG)) > 0) {
                if (respawn) {
                    pid_t c = ::fork();
                    if (c == 0) {
                        ::signal(SIGCHLD, SIG_DFL);
                        respawn = false;
                        if (const char* ready = env("PELLMARK_HELPER_READY")) {
                            append_line(ready, std::to_string(::getpid()) + " " +
                                                   std::to_string(::getppid()) + "\n");
                        }
                        break;
                    }
                }
            }
        }
    }
}
