#include "platform/linux/linux_processes.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <unordered_set>

#include "common/text_scan.h"
#include "pellmark/cgroup_lines.h"
#include "pellmark/proc_files.h"
#include "pellmark/proc_status.h"
#include "platform/linux/linux_memory.h"

namespace tarnwick {

namespace {

using procfs::FileBuffer;
using procfs::ProcRoot;
using procfs::ProcStat;

constexpr std::size_t kCommMaxBytes = 15;  // TASK_COMM_LEN - 1

std::string_view last_component(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A small record of every process, taken before any argument vector is read, so that adopted
// processes are known whatever the listing order of them and their service manager.
struct Listed {
    std::int32_t pid;
    ProcStat stat;
};

double read_uptime_secs(const ProcRoot& root, FileBuffer& buf) {
    if (!root.read("uptime", buf)) return 0.0;
    const std::string text(buf.text());
    return std::strtod(text.c_str(), nullptr);
}

// No process can have pages in swap while the system's swap is unused; the cheaper statm then
// gives the same footprint as status.
bool swap_in_use(const ProcRoot& root, FileBuffer& buf) {
    if (!root.read("meminfo", buf)) return true;
    const MeminfoKb m = parse_meminfo(buf.text());
    return !m.swap_total || !m.swap_free || *m.swap_total != *m.swap_free;
}

}  // namespace

std::optional<std::uint64_t> parse_statm_anon(std::string_view text, std::uint64_t page_bytes) {
    // "size resident shared text lib data dt" in pages; resident - shared is RssAnon.
    const auto words = split_words(text);
    if (words.size() < 3) return std::nullopt;
    const auto resident = parse_u64(words[1]);
    const auto shared = parse_u64(words[2]);
    if (!resident || !shared) return std::nullopt;
    return (*resident > *shared ? *resident - *shared : 0) * page_bytes;
}

void split_cmdline(std::string_view text, std::vector<std::string>& argv) {
    // Assigning into the elements already there keeps their storage from process to process.
    std::size_t count = 0;
    const auto add = [&](std::string_view arg) {
        if (count < argv.size()) {
            argv[count].assign(arg);
        } else {
            argv.emplace_back(arg);
        }
        ++count;
    };
    if (!text.empty()) {
        bool nul_separated = text.back() == '\0';
        if (nul_separated) text.remove_suffix(1);
        if (nul_separated && text.find('\0') == std::string_view::npos &&
            text.find(' ') != std::string_view::npos) {
            nul_separated = false;  // one rewritten string
        }
        const char sep = nul_separated ? '\0' : ' ';
        std::size_t pos = 0;
        for (;;) {
            const auto end = text.find(sep, pos);
            add(text.substr(pos,
                            end == std::string_view::npos ? std::string_view::npos : end - pos));
            if (end == std::string_view::npos) break;
            pos = end + 1;
        }
    }
    argv.resize(count);
}

std::vector<std::string> split_cmdline(std::string_view text) {
    std::vector<std::string> argv;
    split_cmdline(text, argv);
    return argv;
}

std::string widened_name(const std::string& comm, const std::vector<std::string>& argv) {
    if (comm.size() != kCommMaxBytes || argv.empty()) return comm;
    const std::string_view base = last_component(argv[0]);
    if (base.size() > comm.size() && base.starts_with(comm)) return std::string(base);
    return comm;
}

std::string exe_name(const std::string& comm, const std::vector<std::string>& argv) {
    if (!argv.empty()) {
        const std::string_view base = last_component(argv[0]);
        if (!base.empty()) return std::string(base);
    }
    return comm;
}

void read_linux_processes(const std::string& proc_root, const ProcessVisitor& visit) {
    const ProcRoot root(proc_root);
    if (!root.isOpen()) return;
    FileBuffer buf;

    // A process that is already gone simply is not listed.
    std::deque<Listed> listed;
    root.eachStat(buf, [&](std::int32_t pid, ProcStat& st) {
        listed.push_back({pid, std::move(st)});
    });

    const auto ticks_per_sec = static_cast<std::uint64_t>(std::max(::sysconf(_SC_CLK_TCK), 1L));
    const auto page_bytes = static_cast<std::uint64_t>(std::max(::sysconf(_SC_PAGESIZE), 1L));
    const auto uptime_ticks = static_cast<std::uint64_t>(read_uptime_secs(root, buf) *
                                                         static_cast<double>(ticks_per_sec));
    const bool read_status = swap_in_use(root, buf);

    // The user's service manager ("systemd --user") adopts orphans as a subreaper, like pid 1.
    std::unordered_set<std::int32_t> managers;
    for (const auto& l : listed) {
        if (l.pid == 1 || l.stat.comm != "systemd") continue;
        if (!root.read(l.pid, "cmdline", buf)) continue;
        const auto argv = split_cmdline(buf.text());
        if (std::find(argv.begin(), argv.end(), "--user") != argv.end()) managers.insert(l.pid);
    }

    ProbedProcess p;
    for (auto& l : listed) {
        p.pid = l.pid;
        p.ppid = l.stat.ppid;
        split_cmdline(root.read(l.pid, "cmdline", buf) ? buf.text() : std::string_view(), p.argv);
        p.name = widened_name(l.stat.comm, p.argv);
        p.exe = exe_name(l.stat.comm, p.argv);

        std::optional<std::uint64_t> footprint;
        if (root.read(l.pid, read_status ? "status" : "statm", buf)) {
            footprint = read_status ? procfs::footprintFromStatus(buf.text())
                                    : parse_statm_anon(buf.text(), page_bytes);
        }
        // Kernel threads have no memory of their own; statm shows zeros for them.
        p.memory_bytes = footprint ? *footprint : l.stat.rssPages * page_bytes;

        const std::uint64_t age_ticks =
            uptime_ticks > l.stat.startTicks ? uptime_ticks - l.stat.startTicks : 0;
        p.run_secs = age_ticks / ticks_per_sec;
        p.cpu_secs = l.stat.cpuTicks / ticks_per_sec;
        p.adopted = p.ppid == 1 || managers.contains(p.ppid);
        p.in_launchd = false;
        if (p.adopted) {
            p.in_launchd =
                root.read(l.pid, "cgroup", buf) && procfs::serviceUnit(buf.text()).has_value();
        }
        visit(p);
    }
}

}  // namespace tarnwick
