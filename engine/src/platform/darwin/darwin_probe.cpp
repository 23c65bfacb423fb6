// The macOS system probe, everything but the OS calls themselves.
//
//   RAM total                 hw.memsize
//   RAM used                  (active + wired + compressor + speculative pages) x page size,
//                             from host_statistics64; 0 when the statistics cannot be read
//   swap total / used         vm.swapusage: total; total - available; all 0 when unreadable
//   memory free percentage    "memory_pressure", its "System-wide memory free percentage:" line,
//                             only on exit status 0
//   load, CPUs                getloadavg (0.0 on failure); the logical CPUs (at least 1)
//   compressor                "vm_stat": page size x "Pages occupied by compressor:", whatever
//                             its exit status
//   page-ins                  "sysctl -n vm.pageins", only on exit status 0
//   kernel pressure level     "sysctl -n kern.memorystatus_vm_pressure_level", exit status 0
//   process table             sysctl KERN_PROC_ALL: pid, parent, short name, start time
//   arguments, executable     sysctl KERN_PROCARGS2: the argument vector and the exec path
//   process name              the kernel's short name, widened to the exec path's file name
//                             when the short name is a 16-byte cut of it; for an XPC service,
//                             the name of the process responsible for it
//   footprint                 proc_pid_rusage ri_phys_footprint, else the resident size
//   launchd job               the pid is listed by "launchctl list" (whatever its exit status)
//   adopted by launchd        the parent is pid 1
//   CPU time                  "ps -Ao pid=,time=", only on exit status 0
#include "platform/darwin/darwin_probe.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/command_runner.h"
#include "platform/darwin/memory_tool_parsers.h"
#include "platform/darwin/procargs.h"
#include "platform/darwin/process_tool_parsers.h"

namespace tarnwick {

namespace {

constexpr std::size_t k_darwin_comm_bytes = 16;  // MAXCOMLEN

// The output of a tool whose figure counts only when it succeeded.
std::optional<std::string> darwin_tool_success(const std::string& name,
                                               const std::vector<std::string>& arguments) {
    auto out = run_command(name, arguments);
    if (!out.started || out.exit_status != 0) return std::nullopt;
    return std::move(out.output);
}

// The kernel cuts the short name at 16 bytes; the exec path still has the whole file name.
std::string darwin_process_name(const std::string& comm, std::string_view exec_path) {
    const auto file = path_file_name(exec_path);
    if (comm.empty()) return std::string(file);
    if (comm.size() >= k_darwin_comm_bytes && file.size() > comm.size() && file.starts_with(comm)) {
        return std::string(file);
    }
    return comm;
}

// An XPC service: its command line runs a bundle's executable inside an .xpc bundle.
bool darwin_is_xpc_service(const std::vector<std::string>& argv) {
    std::string joined;
    for (const auto& a : argv) {
        if (!joined.empty()) joined += ' ';
        joined += a;
    }
    return joined.find(".xpc/Contents/MacOS/") != std::string::npos;
}

}  // namespace

MemoryFacts DarwinProbe::read_memory() {
    MemoryFacts f;
    if (const auto bytes = calls_->memsize_bytes()) f.ram_total_bytes = *bytes;
    if (const auto pages = calls_->vm_page_counts()) {
        f.ram_used_bytes = used_memory_bytes(*pages, calls_->page_bytes());
    }
    if (const auto raw = calls_->swapusage_bytes()) {
        if (const auto swap = decode_xsw_usage(*raw)) {
            f.swap_total_bytes = swap->total;
            f.swap_used_bytes = swap->used;
        }
    }
    if (const auto out = darwin_tool_success("memory_pressure", {})) {
        f.pressure_free_pct = parse_memory_pressure_free_pct(*out);
    }
    f.load_1m = calls_->load_1m().value_or(0.0);
    f.ncpu = std::max<std::uint64_t>(calls_->logical_cpus(), 1);
    if (const auto out = run_command("vm_stat", {}); out.started) {
        f.compressed_bytes = parse_vm_stat_compressed_bytes(out.output);
    }
    if (const auto out = darwin_tool_success("sysctl", {"-n", "vm.pageins"})) {
        f.pageins = parse_sysctl_u64(*out);
    }
    if (const auto out =
            darwin_tool_success("sysctl", {"-n", "kern.memorystatus_vm_pressure_level"})) {
        f.pressure_level = parse_sysctl_u8(*out);
    }
    return f;
}

void DarwinProbe::read_processes(const ProcessVisitor& visit) {
    std::unordered_set<std::int32_t> jobs;
    if (const auto out = run_command("launchctl", {"list"}); out.started) {
        jobs = parse_launchctl_pids(out.output);
    }

    const std::int64_t now = calls_->now_secs();
    std::vector<ProbedProcess> listed;
    for (const auto& entry : calls_->list_processes()) {
        ProbedProcess p;
        p.pid = entry.pid;
        p.ppid = entry.ppid;
        std::string exec_path;
        if (const auto raw = calls_->procargs2(entry.pid)) {
            if (auto args = parse_procargs2(*raw)) {
                exec_path = std::move(args->exec_path);
                p.argv = std::move(args->argv);
            }
        }
        p.name = darwin_process_name(entry.comm, exec_path);
        p.exe = std::string(path_file_name(exec_path));
        if (const auto footprint = calls_->footprint_bytes(entry.pid)) {
            p.memory_bytes = *footprint;
        } else {
            p.memory_bytes = calls_->resident_bytes(entry.pid).value_or(0);
        }
        p.run_secs = entry.start_secs > 0 && now > entry.start_secs
                         ? static_cast<std::uint64_t>(now - entry.start_secs)
                         : 0;
        p.in_launchd = jobs.contains(entry.pid);
        p.adopted = entry.ppid == 1;
        listed.push_back(std::move(p));
    }

    if (const auto out = darwin_tool_success("ps", {"-Ao", "pid=,time="})) {
        const auto cpu = parse_ps_cpu_times(*out);
        for (auto& p : listed) {
            if (const auto it = cpu.find(p.pid); it != cpu.end()) p.cpu_secs = it->second;
        }
    }

    // Names as they stand before any XPC service takes its owner's.
    std::unordered_map<std::int32_t, std::string> names;
    for (const auto& p : listed) names.emplace(p.pid, p.name);
    for (auto& p : listed) {
        if (!darwin_is_xpc_service(p.argv)) continue;
        const auto owner = calls_->responsible_pid(p.pid);
        if (!owner || *owner == p.pid) continue;
        if (const auto it = names.find(*owner); it != names.end()) p.name = it->second;
    }

    for (auto& p : listed) visit(p);
}

}  // namespace tarnwick
