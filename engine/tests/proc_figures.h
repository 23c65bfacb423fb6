#pragma once

// Test support for runs of the real engine: a wrapper that shows a child made-up memory and load
// figures.

#include <sched.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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
