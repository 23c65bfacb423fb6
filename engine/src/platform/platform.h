#pragma once

// The engine's one window on the operating system. Each OS folder (linux/, macos/) defines
// make_system_probe(); fake/ serves tests and benchmarks. The probe reports facts in plain units;
// everything the engine makes of them (cleaning, redaction, sorting, judging) is portable code in
// collect/ and advise/. darwin/ is the portable half of the macOS probe (the layouts of what the
// macOS calls hand back, the macOS tools' output and the probe built on them), compiled and tested
// on every OS so that macos/ holds nothing but the OS calls.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// Milliseconds on a clock that starts at boot and runs through sleep, the same in every process.
std::uint64_t boot_clock_ms();

// Machine-wide memory and CPU figures. Absent optionals mean "not known".
struct MemoryFacts {
    std::uint64_t ram_total_bytes = 0;
    std::uint64_t ram_used_bytes = 0;
    std::uint64_t swap_total_bytes = 0;
    std::uint64_t swap_used_bytes = 0;
    std::optional<std::uint8_t> pressure_free_pct;  // share of RAM still free for new work
    std::optional<std::uint8_t> pressure_level;     // 1 normal, 2 warning, 4 critical
    std::optional<std::uint64_t> compressed_bytes;  // held by the memory compressor
    std::optional<std::uint64_t> pageins;           // cumulative page-in counter
    std::optional<std::uint64_t> oom_kills;         // processes ended for want of memory since boot
    double load_1m = 0.0;
    std::uint64_t ncpu = 1;  // logical CPUs this process may use
};

// One process as the OS reports it. Strings are raw bytes (not necessarily UTF-8).
struct ProbedProcess {
    std::int32_t pid = 0;
    std::int32_t ppid = 0;           // 0 when there is none
    std::string name;                // the OS's process name
    std::string exe;                 // file name of the executable; may be empty
    std::vector<std::string> argv;   // the full argument vector, uncapped
    std::uint64_t memory_bytes = 0;  // footprint, else resident size
    std::uint64_t run_secs = 0;
    std::uint64_t cpu_secs = 0;  // 0 when not known
    bool in_launchd = false;     // run by the service manager as a job
    bool adopted = false;        // parent is pid 1 or the user's service manager
};

using ProcessVisitor = std::function<void(ProbedProcess&)>;

// The memory figures of the control groups one group of processes runs in, where the system
// keeps them (absent fields: not kept there, as on cgroup v1).
struct GroupMemoryFacts {
    std::optional<double> pressure_pct;  // highest share of the last 10 s a task waited on memory
    std::optional<std::uint64_t> oom_kills;  // tasks ended at the groups' limits since made
};

class SystemProbe {
public:
    virtual ~SystemProbe() = default;
    // RAM, swap, pressure, compressor, page-ins, load and CPU count; a failing source leaves
    // its figure absent or zero.
    virtual MemoryFacts read_memory() = 0;
    // Calls `visit` once per running process, in the OS's listing order. A process that
    // vanishes while it is read is reported with what was read, or skipped.
    virtual void read_processes(const ProcessVisitor& visit) = 0;
    // For each group of pids, the memory figures of the control groups its processes run in;
    // one entry per group, in order. Nothing where the system keeps no such figures.
    virtual std::vector<GroupMemoryFacts> read_group_memory(
        const std::vector<std::vector<std::int32_t>>& groups) {
        return std::vector<GroupMemoryFacts>(groups.size());
    }
};

// The probe of the OS this engine was built for.
std::unique_ptr<SystemProbe> make_system_probe();

}  // namespace tarnwick
