// The macOS system probe: the OS calls and nothing else. What their answers mean, and the tools
// the probe runs, are in platform/darwin/ (darwin_probe.cpp), built and tested on every OS.
#include <dlfcn.h>
#include <libproc.h>
#include <mach/mach.h>
#include <sys/resource.h>
#include <sys/sysctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/darwin/darwin_calls.h"
#include "platform/darwin/darwin_probe.h"
#include "platform/platform.h"

namespace tarnwick {

namespace {

// Not in the SDK's headers; looked up at run time and skipped where the system lacks it.
using ResponsiblePidCall = pid_t (*)(pid_t);

class MacosCalls : public DarwinCalls {
public:
    // If the kern.argmax query fails, args_buffer_ stays empty and procargs2 answers with nothing;
    // a missing responsible-pid symbol likewise leaves a null pointer, which responsible_pid
    // checks.
    MacosCalls() {
        int mib[2] = {CTL_KERN, KERN_ARGMAX};
        int arg_max = 0;
        std::size_t len = sizeof arg_max;
        if (::sysctl(mib, 2, &arg_max, &len, nullptr, 0) == 0 && arg_max > 0) {
            args_buffer_.resize(static_cast<std::size_t>(arg_max));
        }
        responsible_ = reinterpret_cast<ResponsiblePidCall>(
            ::dlsym(RTLD_DEFAULT, "responsibility_get_pid_responsible_for_pid"));
    }

    std::optional<std::uint64_t> memsize_bytes() override {
        std::uint64_t bytes = 0;
        std::size_t len = sizeof bytes;
        // sysctl reports through len the size it wrote; a narrower value would leave some of the
        // eight bytes unset by the call, so a different size counts as not known.
        if (::sysctlbyname("hw.memsize", &bytes, &len, nullptr, 0) != 0 || len != sizeof bytes) {
            return std::nullopt;
        }
        return bytes;
    }

    // Hands back the raw bytes of xsw_usage rather than numbers, leaving their reading to the
    // caller; the length is capped at the struct's size.
    std::optional<std::string> swapusage_bytes() override {
        xsw_usage usage{};
        std::size_t len = sizeof usage;
        if (::sysctlbyname("vm.swapusage", &usage, &len, nullptr, 0) != 0) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(&usage), std::min(len, sizeof usage));
    }

    std::optional<VmPageCounts> vm_page_counts() override {
        vm_statistics64_data_t vm{};
        mach_msg_type_number_t count = HOST_VM_INFO64_COUNT;
        // mach_host_self adds a reference to the port with each call, so it is released below
        // before the result is checked, on failure too.
        const mach_port_t host = ::mach_host_self();
        const kern_return_t kr =
            ::host_statistics64(host, HOST_VM_INFO64, reinterpret_cast<host_info64_t>(&vm), &count);
        ::mach_port_deallocate(::mach_task_self(), host);
        if (kr != KERN_SUCCESS) return std::nullopt;
        // These are counts of pages; they become bytes once multiplied by page_bytes().
        return VmPageCounts{vm.active_count, vm.wire_count, vm.compressor_page_count,
                            vm.speculative_count};
    }

    std::uint64_t page_bytes() override {
        const long bytes = ::sysconf(_SC_PAGESIZE);
        // sysconf answers -1 on failure, which the unsigned cast would turn into a huge number; 0
        // stands for not known.
        return bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
    }

    std::optional<double> load_1m() override {
        double loads[3] = {};
        // getloadavg returns how many averages it filled in, or -1; the first is the one-minute
        // figure.
        if (::getloadavg(loads, 3) < 1) return std::nullopt;
        return loads[0];
    }

    std::uint64_t logical_cpus() override {
        const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
        return cpus > 0 ? static_cast<std::uint64_t>(cpus) : 0;
    }

    std::vector<DarwinProcess> list_processes() override {
        int mib[3] = {CTL_KERN, KERN_PROC, KERN_PROC_ALL};
        // The table can outgrow its room between the size query and the read. That shows as ENOMEM
        // and starts over with a fresh size, for three attempts in all; after that, and on other
        // errors, the list is empty.
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::size_t len = 0;
            if (::sysctl(mib, 3, nullptr, &len, nullptr, 0) != 0) return {};
            // Room for processes that start between the two calls.
            std::vector<kinfo_proc> table(len / sizeof(kinfo_proc) + 64);
            // len goes in as the room in bytes and comes back as the bytes written; the resize
            // below then drops the unused records, which would otherwise appear as processes with
            // pid 0.
            len = table.size() * sizeof(kinfo_proc);
            if (::sysctl(mib, 3, table.data(), &len, nullptr, 0) != 0) {
                if (errno == ENOMEM) continue;
                return {};
            }
            table.resize(len / sizeof(kinfo_proc));
            std::vector<DarwinProcess> list;
            list.reserve(table.size());
            for (const auto& kp : table) {
                DarwinProcess p;
                p.pid = kp.kp_proc.p_pid;
                p.ppid = kp.kp_eproc.e_ppid;
                // strnlen stops at the array's end, so a name that fills p_comm without a
                // terminator is not read past it.
                p.comm.assign(kp.kp_proc.p_comm,
                              ::strnlen(kp.kp_proc.p_comm, sizeof kp.kp_proc.p_comm));
                p.start_secs = kp.kp_proc.p_starttime.tv_sec;
                list.push_back(std::move(p));
            }
            return list;
        }
        return {};
    }

    std::optional<std::string> procargs2(std::int32_t pid) override {
        if (args_buffer_.empty()) return std::nullopt;
        int mib[3] = {CTL_KERN, KERN_PROCARGS2, pid};
        std::size_t len = args_buffer_.size();
        if (::sysctl(mib, 3, args_buffer_.data(), &len, nullptr, 0) != 0) return std::nullopt;
        return std::string(args_buffer_.data(), std::min(len, args_buffer_.size()));
    }

    std::optional<std::uint64_t> footprint_bytes(std::int32_t pid) override {
        rusage_info_v2 info{};
        if (::proc_pid_rusage(pid, RUSAGE_INFO_V2, reinterpret_cast<rusage_info_t*>(&info)) != 0) {
            return std::nullopt;
        }
        return info.ri_phys_footprint;
    }

    std::optional<std::uint64_t> resident_bytes(std::int32_t pid) override {
        proc_taskinfo task{};
        const int got = ::proc_pidinfo(pid, PROC_PIDTASKINFO, 0, &task, sizeof task);
        // proc_pidinfo returns the number of bytes it filled in; a result other than the whole
        // struct counts as failure.
        if (got != static_cast<int>(sizeof task)) return std::nullopt;
        return task.pti_resident_size;
    }

    std::optional<std::int32_t> responsible_pid(std::int32_t pid) override {
        if (responsible_ == nullptr) return std::nullopt;
        const pid_t owner = responsible_(pid);
        if (owner <= 0) return std::nullopt;
        return owner;
    }

    std::int64_t now_secs() override { return static_cast<std::int64_t>(::time(nullptr)); }

private:
    std::vector<char> args_buffer_;  // kern.argmax bytes, reused for every process
    ResponsiblePidCall responsible_ = nullptr;
};

}  // namespace

// Seconds and nanoseconds are joined in whole milliseconds: 12 s and 345,678,901 ns give 12,000 +
// 345 = 12,345. A clock failure gives 0.
std::uint64_t boot_clock_ms() {
    // On macOS CLOCK_MONOTONIC counts from boot and keeps counting while the machine sleeps.
    struct timespec ts {};
    if (::clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1'000'000;
}

std::unique_ptr<SystemProbe> make_system_probe() {
    return std::make_unique<DarwinProbe>(std::make_unique<MacosCalls>());
}

}  // namespace tarnwick
