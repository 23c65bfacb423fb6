/*
 * Builds listings, states, rows and argument text from a proc root, and maps processes to service
 * units through their cgroup files. Listings, states and jobs walk the whole root, while rows and
 * arguments visit just the pids asked for. In those two, a process whose files cannot be read is
 * left out and the rest are still answered.
 */
#include "platform/linux/process_table_linux.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "pellmark/cgroup_lines.h"
#include "pellmark/proc_files.h"
#include "pellmark/utf8.h"
#include "process/ps_text.h"

namespace tarnwick {
namespace {

using procfs::FileBuffer;
using procfs::ProcRoot;

// The requested pids that can be, each once, ascending: the order a pass over /proc takes.
std::set<Pid> uniqueAskable(const std::vector<Pid>& pids) {
    std::set<Pid> out;
    for (auto pid : pids) {
        if (pid >= 1) out.insert(pid);
    }
    return out;
}

// Clock ticks since boot, from the seconds in PROC/uptime; 0 when it cannot be read.
std::uint64_t uptimeTicks(const ProcRoot& root, FileBuffer& buffer, std::uint64_t ticksPerSecond) {
    if (!root.read("uptime", buffer)) return 0;
    // strtod needs a terminated string, hence the copy. It stops at the space after the first
    // number, so the idle time behind it is ignored.
    const std::string text(buffer.text());
    const double seconds = std::strtod(text.c_str(), nullptr);
    // Written this way round so that NaN is refused along with zero and negative values.
    if (!(seconds > 0)) return 0;
    return static_cast<std::uint64_t>(seconds * static_cast<double>(ticksPerSecond));
}

}  // namespace

std::string argumentsText(std::string_view cmdline, std::string_view comm) {
    while (cmdline.ends_with('\0')) cmdline.remove_suffix(1);
    // Trailing NULs are gone by now, so a file of nothing but NULs also gets the bracketed name,
    // while "ls\0-l\0" becomes "ls -l".
    if (cmdline.empty()) return "[" + replacingInvalidUtf8(comm) + "]";
    std::string joined(cmdline);
    std::replace(joined.begin(), joined.end(), '\0', ' ');
    return replacingInvalidUtf8(joined);
}

LinuxProcessTable::LinuxProcessTable(std::string procRoot) : procRoot_(std::move(procRoot)) {}

ProcessListing LinuxProcessTable::listing() {
    ProcessListing listing;
    FileBuffer buffer;
    ProcRoot(procRoot_).eachStat(buffer, [&](Pid pid, const procfs::ProcStat& stat) {
        // The hint makes insertion cheap when pids arrive in ascending order; in another order the
        // map is still correct.
        listing.emplace_hint(listing.end(), pid, ListedProcess{stat.ppid, stat.startTicks});
    });
    return listing;
}

StateMap LinuxProcessTable::states() {
    StateMap states;
    FileBuffer buffer;
    ProcRoot(procRoot_).eachStat(buffer, [&](Pid pid, const procfs::ProcStat& stat) {
        states.emplace_hint(states.end(), pid, std::string(1, stat.state));
    });
    return states;
}

std::vector<ProcessRow> LinuxProcessTable::rows(const std::vector<Pid>& pids) {
    std::vector<ProcessRow> rows;
    const auto wanted = uniqueAskable(pids);
    if (wanted.empty()) return rows;
    const ProcRoot root(procRoot_);
    FileBuffer buffer;
    // sysconf answers -1 on failure; the floor of 1 prevents a huge unsigned value and a division
    // by zero.
    const auto hz = static_cast<std::uint64_t>(std::max(::sysconf(_SC_CLK_TCK), 1L));
    const auto pageBytes = static_cast<double>(std::max(::sysconf(_SC_PAGESIZE), 1L));
    // Read once, so all rows measure their age from the same moment.
    const std::uint64_t now = uptimeTicks(root, buffer, hz);
    for (const Pid pid : wanted) {
        const auto stat = root.stat(pid, buffer);
        if (!stat) continue;
        // At 100 ticks a second, now 50000 and a start of 20000 give 300 seconds. A process
        // started after the uptime was read, or an unreadable uptime, gives 0 instead of wrapping
        // round.
        const std::uint64_t ageSeconds = now > stat->startTicks ? (now - stat->startTicks) / hz : 0;
        ProcessRow row;
        row.pid = pid;
        row.ppid = stat->ppid;
        // For example, 2560 pages of 4096 bytes make 10 MB.
        row.rssMB = static_cast<double>(stat->rssPages) * pageBytes / 1048576.0;
        row.cpu = ps_text::cpuPercent(stat->cpuTicks, ageSeconds, hz);
        row.elapsed = ps_text::elapsedText(ageSeconds);
        row.command = printableText(replacingInvalidUtf8(stat->comm));
        row.ended = procfs::isFinished(stat->state);
        // The short name is no path: a kernel thread's "kworker/0:1" is one name.
        row.name = row.command;
        rows.push_back(std::move(row));
    }
    return rows;
}

ArgumentMap LinuxProcessTable::arguments(const std::vector<Pid>& pids) {
    ArgumentMap out;
    const ProcRoot root(procRoot_);
    FileBuffer buffer;
    for (const Pid pid : uniqueAskable(pids)) {
        const auto stat = root.stat(pid, buffer);
        // The stat is needed too, for the short name that stands in when cmdline is empty.
        if (!stat || !root.read(pid, "cmdline", buffer)) continue;
        out.emplace_hint(out.end(), pid, argumentsText(buffer.text(), stat->comm));
    }
    return out;
}

CgroupServices::CgroupServices(std::string procRoot) : procRoot_(std::move(procRoot)) {}

ServiceJobMap CgroupServices::jobs() {
    ServiceJobMap jobs;
    FileBuffer buffer;
    ProcRoot(procRoot_).eachFile("cgroup", buffer, [&](Pid pid, std::string_view cgroup) {
        // A process outside a service unit gets no entry, so callers must not expect each running
        // pid in the map.
        if (auto unit = procfs::serviceUnit(cgroup)) {
            jobs.emplace_hint(jobs.end(), pid, std::move(*unit));
        }
    });
    return jobs;
}

// The runner goes unused, since the table comes from files and no command is run.
std::unique_ptr<ProcessTable> makeProcessTable(std::shared_ptr<CommandRunner>) {
    return std::make_unique<LinuxProcessTable>();
}

std::unique_ptr<ServiceProcesses> makeServiceProcesses(std::shared_ptr<CommandRunner>) {
    return std::make_unique<CgroupServices>();
}

}  // namespace tarnwick
