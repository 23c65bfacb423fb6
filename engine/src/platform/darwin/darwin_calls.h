#pragma once

// The thin OS calls of the macOS probe, one method per call. platform/macos/ answers them with the
// real calls; what the probe makes of their answers (darwin_probe.cpp) is portable and tested on
// every OS with answers a test chose.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/darwin/memory_layouts.h"

namespace tarnwick {

// One entry of the kernel's process table.
struct DarwinProcess {
    std::int32_t pid = 0;
    std::int32_t ppid = 0;
    std::string comm;             // the kernel's short name, cut at 16 bytes
    std::int64_t start_secs = 0;  // start time, seconds since 1970
};

class DarwinCalls {
public:
    virtual ~DarwinCalls() = default;
    // sysctl hw.memsize: physical memory in bytes.
    virtual std::optional<std::uint64_t> memsize_bytes() = 0;
    // sysctl vm.swapusage: the bytes of its struct xsw_usage, as returned.
    virtual std::optional<std::string> swapusage_bytes() = 0;
    // host_statistics64(HOST_VM_INFO64): the page counts that make up memory in use.
    virtual std::optional<VmPageCounts> vm_page_counts() = 0;
    // sysconf(_SC_PAGESIZE): the size of a page in the counts above.
    virtual std::uint64_t page_bytes() = 0;
    // getloadavg: the one-minute load average.
    virtual std::optional<double> load_1m() = 0;
    // Logical CPUs this process may use; 0 when not known.
    virtual std::uint64_t logical_cpus() = 0;
    // sysctl KERN_PROC_ALL: every process, in the kernel's order.
    virtual std::vector<DarwinProcess> list_processes() = 0;
    // sysctl KERN_PROCARGS2: the raw argument buffer of `pid` (see procargs.h).
    virtual std::optional<std::string> procargs2(std::int32_t pid) = 0;
    // proc_pid_rusage(RUSAGE_INFO_V2): the physical footprint of `pid` in bytes.
    virtual std::optional<std::uint64_t> footprint_bytes(std::int32_t pid) = 0;
    // proc_pidinfo(PROC_PIDTASKINFO): the resident size of `pid` in bytes.
    virtual std::optional<std::uint64_t> resident_bytes(std::int32_t pid) = 0;
    // responsibility_get_pid_responsible_for_pid, where the system has it.
    virtual std::optional<std::int32_t> responsible_pid(std::int32_t pid) = 0;
    // The wall clock, seconds since 1970.
    virtual std::int64_t now_secs() = 0;
};

}  // namespace tarnwick
