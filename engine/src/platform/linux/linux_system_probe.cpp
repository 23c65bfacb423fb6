// The Linux system probe.
//
// What the engine's macOS facts are on Linux, all read from /proc (and /sys for zram):
//
//   RAM total / used          MemTotal; MemTotal - MemAvailable (/proc/meminfo)
//   swap total / used         SwapTotal; SwapTotal - SwapFree
//   memory free percentage    MemAvailable * 100 / MemTotal, rounded down: what the kernel can
//                             still give new work without swapping
//   kernel pressure level     PSI (/proc/pressure/memory): 4 when "full avg10" >= 10, else 2
//                             when "some avg10" >= 10, else 1; always 1 while MemAvailable is at
//                             least half of RAM (PSI alone gives false alarms then); absent when
//                             PSI cannot be read
//   compressor                zswap pool ("Zswap:" in /proc/meminfo) + every zram device's
//                             mm_stat memory used; absent when neither exists
//   page-ins                  pgmajfault in /proc/vmstat (the judgement reads its recent rate)
//   boot clock                CLOCK_BOOTTIME
//   load, CPUs                getloadavg; the CPUs in this process's affinity mask
//   process table             /proc/PID/stat (parent, short name, start time, CPU ticks,
//                             resident pages) and /proc/PID/cmdline (the argument vector)
//   process name              the kernel's short name, widened to the last component of
//                             argv[0] when the short name is a truncation of it (15 bytes)
//   executable name           last component of argv[0], else the short name
//   footprint                 RssAnon + VmSwap (/proc/PID/status): the private memory the process
//                             would give back; the resident size when the status has no RssAnon
//   adopted by launchd        the parent is pid 1 or the user's service manager ("systemd
//                             --user"), which adopts orphans as a subreaper
//   launchd job               only for adopted processes: the last component of the cgroup path
//                             is a ".service" unit or "init.scope" (the process is the service
//                             manager's own: a service, pid 1 or a user's manager)
//   responsible process       none: every process is responsible for itself
//   CPU time                  utime + stime of /proc/PID/stat, whole seconds
//   out-of-memory kills       oom_kill in /proc/vmstat (Linux 4.13 and later)
//   a group's memory pressure on the unified cgroup hierarchy with the memory controller
//                             only: each process's "0::" path in /proc/PID/cgroup, and of
//                             every such scope the "some avg10" of memory.pressure (the highest)
//                             and oom_kill of memory.events (summed); nothing on cgroup v1
#include <time.h>

#include <memory>
#include <string>

#include "platform/linux/linux_memory.h"
#include "platform/linux/linux_processes.h"
#include "platform/platform.h"

namespace tarnwick {

namespace {

class LinuxSystemProbe : public SystemProbe {
public:
    LinuxSystemProbe(std::string proc_root, std::string sys_root)
        : proc_root_(std::move(proc_root)), sys_root_(std::move(sys_root)) {}

    MemoryFacts read_memory() override { return read_linux_memory(proc_root_, sys_root_); }
    void read_processes(const ProcessVisitor& visit) override {
        read_linux_processes(proc_root_, visit);
    }
    std::vector<GroupMemoryFacts> read_group_memory(
        const std::vector<std::vector<std::int32_t>>& groups) override {
        return read_linux_group_memory(proc_root_, sys_root_ + "/fs/cgroup", groups);
    }

private:
    std::string proc_root_;
    std::string sys_root_;
};

}  // namespace

std::uint64_t boot_clock_ms() {
    struct timespec ts {};
    if (::clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return 0;
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1'000'000;
}

std::unique_ptr<SystemProbe> make_system_probe() {
    return std::make_unique<LinuxSystemProbe>("/proc", "/sys");
}

}  // namespace tarnwick
