// pellmark-bench-measure: runs a command and prints its CPU time and peak RSS.
//
//   pellmark-bench-measure COMMAND [ARGS...]  ->  "<user+system seconds> <user> <system> <peak RSS
//   KiB>"
//
// The peak RSS of a child includes whatever its forking parent held before exec, so the
// benchmarks start commands through this small process instead of from their (large) script.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pellmark-bench-measure COMMAND [ARGS...]\n");
        return 2;
    }
    const pid_t pid = ::fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        const int null_fd = ::open("/dev/null", O_RDWR);
        ::dup2(null_fd, STDIN_FILENO);
        ::dup2(null_fd, STDOUT_FILENO);
        ::execvp(argv[1], argv + 1);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) < 0) return 1;
    const double user = static_cast<double>(usage.ru_utime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
    const double sys = static_cast<double>(usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
    std::printf("%.6f %.6f %.6f %ld\n", user + sys, user, sys, usage.ru_maxrss);
    if (!WIFEXITED(status)) return 1;
    return WEXITSTATUS(status);
}
