#pragma once

// Test support for runs of the real engine: a started child that is always killed and reaped,
// and a wrapper that shows the child made-up memory and load figures.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::testing {

// A child process started with its standard output and error sent to files (or /dev/null);
// SIGKILLed and reaped on destruction unless it has already been waited for.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& stdout_file,
                 const std::filesystem::path& stderr_file) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const std::string out = stdout_file.string(), err = stderr_file.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            const int in = ::open("/dev/null", O_RDONLY);
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || o < 0 || e < 0) ::_exit(127);
            ::dup2(in, 0);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
    }
    ~ChildProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Waits up to `limit` for the child to end; its wait status, or nothing when it still runs.
    std::optional<int> wait(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            if (std::chrono::steady_clock::now() >= until) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    pid_t pid_ = -1;
};

// Figures for /proc files that the engine reads, shown to one child through bind mounts in a
// private mount namespace.
struct ProcFigures {
    std::uint64_t mem_total_kb = 8u << 20;
    std::uint64_t mem_available_kb = 6u << 20;
    double load_1m = 0.5;
};

// Whether this machine lets a test bind-mount over /proc files in a private namespace.
inline bool can_fake_proc_files() {
    return std::system(
               "/usr/bin/unshare -m sh -c 'mount --bind /proc/loadavg /proc/loadavg' >/dev/null "
               "2>&1") == 0;
}

inline unsigned cpus_of_this_process() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(CPU_COUNT(&set));
}

// `command` run with /proc/meminfo, /proc/loadavg and /proc/pressure/memory replaced by files
// written into `dir` from `figures` (no swap, no memory stalls).
inline std::vector<std::string> with_proc_figures(const std::filesystem::path& dir,
                                                  const ProcFigures& figures,
                                                  const std::vector<std::string>& command) {
    const auto meminfo = dir / "meminfo", loadavg = dir / "loadavg", psi = dir / "psi";
    std::ofstream(meminfo) << "MemTotal:       " << figures.mem_total_kb << " kB\n"
                           << "MemFree:        " << figures.mem_available_kb << " kB\n"
                           << "MemAvailable:   " << figures.mem_available_kb << " kB\n"
                           << "SwapTotal:             0 kB\nSwapFree:              0 kB\n";
    std::ofstream(loadavg) << figures.load_1m << " 0.50 0.50 1/100 12345\n";
    std::ofstream(psi) << "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n"
                          "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n";
    std::vector<std::string> argv = {
        "/usr/bin/unshare",
        "-m",
        "sh",
        "-c",
        "mount --bind \"$1\" /proc/meminfo && mount --bind \"$2\" /proc/loadavg && "
        "mount --bind \"$3\" /proc/pressure/memory && shift 3 && exec \"$@\"",
        "sh",
        meminfo.string(),
        loadavg.string(),
        psi.string()};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

}  // namespace tarnwick::testing
