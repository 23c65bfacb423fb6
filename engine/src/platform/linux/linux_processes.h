#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tarnwick {

// The fields of /proc/PID/stat the inventory reads.
struct ProcStat {
    std::string comm;  // kernel short name (at most 15 bytes)
    std::int32_t ppid = 0;
    std::uint64_t cpu_ticks = 0;    // utime + stime
    std::uint64_t start_ticks = 0;  // since boot
    std::uint64_t rss_pages = 0;
};
std::optional<ProcStat> parse_proc_stat(std::string_view text);

// RssAnon + VmSwap of /proc/PID/status in bytes; absent without an RssAnon line (kernel
// threads, zombies).
std::optional<std::uint64_t> parse_status_footprint(std::string_view text);

// RssAnon from /proc/PID/statm (resident - shared pages) in bytes.
std::optional<std::uint64_t> parse_statm_anon(std::string_view text, std::uint64_t page_bytes);

// The argument vector of /proc/PID/cmdline. A process that rewrote its argument area into one
// string (Chromium-family helpers and other setproctitle users) is split at spaces.
std::vector<std::string> split_cmdline(std::string_view text);
void split_cmdline(std::string_view text, std::vector<std::string>& argv);  // reuses argv's storage

// The kernel's short name, widened to the last component of argv[0] when it is a truncation of
// that; `exe` is that last component, else the short name.
std::string widened_name(const std::string& comm, const std::vector<std::string>& argv);
std::string exe_name(const std::string& comm, const std::vector<std::string>& argv);

// True when the process's cgroup (unified or systemd hierarchy) is a ".service" unit.
bool cgroup_is_service(std::string_view text);

// Lists the processes under `proc_root` (normally "/proc") in pid order. The footprint comes
// from status (RssAnon + VmSwap) while swap is in use, else from the cheaper statm.
void read_linux_processes(const std::string& proc_root, const ProcessVisitor& visit);

}  // namespace tarnwick
