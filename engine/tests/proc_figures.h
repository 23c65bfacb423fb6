#pragma once

// Test support for runs of the real engine: wrappers that show a child made-up memory and load
// figures, or a whole /proc of the test's making.

#include <sched.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::testing {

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

// Writes meminfo, loadavg and pressure/memory files with `figures` (no swap, no memory stalls)
// into `dir`.
inline void write_proc_figures(const std::filesystem::path& dir, const ProcFigures& figures) {
    std::filesystem::create_directories(dir / "pressure");
    std::ofstream(dir / "meminfo") << "MemTotal:       " << figures.mem_total_kb << " kB\n"
                                   << "MemFree:        " << figures.mem_available_kb << " kB\n"
                                   << "MemAvailable:   " << figures.mem_available_kb << " kB\n"
                                   << "SwapTotal:             0 kB\nSwapFree:              0 kB\n";
    std::ofstream(dir / "loadavg") << figures.load_1m << " 0.50 0.50 1/100 12345\n";
    std::ofstream(dir / "pressure" / "memory")
        << "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n"
           "full avg10=0.00 avg60=0.00 avg300=0.00 total=0\n";
}

// `command` run with /proc/meminfo, /proc/loadavg and /proc/pressure/memory replaced by files
// written into `dir` from `figures` (no swap, no memory stalls).
inline std::vector<std::string> with_proc_figures(const std::filesystem::path& dir,
                                                  const ProcFigures& figures,
                                                  const std::vector<std::string>& command) {
    write_proc_figures(dir, figures);
    std::vector<std::string> argv = {
        "/usr/bin/unshare",
        "-m",
        "sh",
        "-c",
        "mount --bind \"$1\" /proc/meminfo && mount --bind \"$2\" /proc/loadavg && "
        "mount --bind \"$3\" /proc/pressure/memory && shift 3 && exec \"$@\"",
        "sh",
        (dir / "meminfo").string(),
        (dir / "loadavg").string(),
        (dir / "pressure" / "memory").string()};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

// How to start a child in a private mount namespace where it may mount: as root a namespace of
// its own; elsewhere a user namespace mapped to the caller, where the system allows those.
// Empty when neither works here.
inline std::vector<std::string> private_mount_namespace() {
    for (const char* flags : {"-m", "-r -m"}) {
        const std::string probe = std::string("/usr/bin/unshare ") + flags +
                                  " sh -c 'mount --bind /proc/loadavg /proc/loadavg' >/dev/null "
                                  "2>&1";
        if (std::system(probe.c_str()) != 0) continue;
        if (std::string_view(flags) == "-m") return {"/usr/bin/unshare", "-m"};
        return {"/usr/bin/unshare", "-r", "-m"};
    }
    return {};
}

// `command` run with a /proc of the test's making: the figures of `figures`, the boot clock of
// the real /proc/uptime, and of all the processes on the machine only `shown` and the command
// itself (their real /proc/PID folders; the command's own is /proc/self, which the sanitizers'
// runtimes read). Whatever else runs here (a developer's own browser) stays out of sight.
// `namespace_prefix` is private_mount_namespace()'s answer, which must not be empty.
inline std::vector<std::string> with_process_table(const std::vector<std::string>& namespace_prefix,
                                                   const std::filesystem::path& dir,
                                                   const ProcFigures& figures,
                                                   const std::vector<std::int32_t>& shown,
                                                   const std::vector<std::string>& command) {
    const auto root = dir / "proc";
    write_proc_figures(root, figures);
    {
        std::ifstream uptime("/proc/uptime");
        std::ofstream(root / "uptime") << uptime.rdbuf();
    }
    std::ofstream(root / "vmstat") << "pgmajfault 0\n";
    std::vector<std::string> argv = namespace_prefix;
    argv.insert(argv.end(),
                {"sh", "-c",
                 "root=$1; count=$2; shift 2; set -- \"$$\" \"$@\"; count=$((count + 1)); "
                 "while [ \"$count\" -gt 0 ]; do "
                 "mkdir -p \"$root/$1\" && mount --bind \"/proc/$1\" \"$root/$1\" || exit 97; "
                 "shift; count=$((count - 1)); done; "
                 "ln -sfn \"$$\" \"$root/self\" && ln -sfn \"$$/task/$$\" \"$root/thread-self\" "
                 "&& mount --rbind \"$root\" /proc || exit 97; exec \"$@\"",
                 "sh", root.string(), std::to_string(shown.size())});
    for (const auto pid : shown) argv.push_back(std::to_string(pid));
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

}  // namespace tarnwick::testing
