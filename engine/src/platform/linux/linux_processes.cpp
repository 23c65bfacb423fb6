#include "platform/linux/linux_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <unordered_set>

#include "common/text_scan.h"
#include "platform/linux/linux_memory.h"
#include "platform/linux/proc_file.h"

namespace tarnwick {

namespace {

constexpr std::size_t kCommMaxBytes = 15;  // TASK_COMM_LEN - 1

std::string_view last_component(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "Key:   1234 kB" -> bytes for the first line that starts with `key`.
std::optional<std::uint64_t> status_bytes(std::string_view text, std::string_view key) {
    for (const auto line : output_lines(text)) {
        if (!line.starts_with(key)) continue;
        const auto words = split_words(line.substr(key.size()));
        if (words.empty()) return std::nullopt;
        const auto kb = parse_u64(words[0]);
        if (!kb) return std::nullopt;
        return *kb << 10;
    }
    return std::nullopt;
}

// A small record of every process, taken before any argument vector is read, so that adopted
// processes are known whatever the listing order of them and their service manager.
struct Listed {
    std::int32_t pid;
    ProcStat stat;
};

double read_uptime_secs(const std::string& proc_root, FileBuffer& buf) {
    if (!buf.read(proc_root + "/uptime")) return 0.0;
    const std::string text(buf.text());
    return std::strtod(text.c_str(), nullptr);
}

// No process can have pages in swap while the system's swap is unused; the cheaper statm then
// gives the same footprint as status.
bool swap_in_use(const std::string& proc_root, FileBuffer& buf) {
    if (!buf.read(proc_root + "/meminfo")) return true;
    const MeminfoKb m = parse_meminfo(buf.text());
    return !m.swap_total || !m.swap_free || *m.swap_total != *m.swap_free;
}

}  // namespace

std::optional<ProcStat> parse_proc_stat(std::string_view text) {
    // "pid (comm) state ppid ..."; the name may itself contain spaces and parentheses.
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    ProcStat st;
    st.comm = std::string(text.substr(open + 1, close - open - 1));
    std::string_view rest = text.substr(close + 1);
    // Fields from 3 (state) on, numbered as in proc(5).
    std::string_view fields[25];
    int n = 3;
    std::size_t i = 0;
    while (n <= 24 && i < rest.size()) {
        while (i < rest.size() && rest[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < rest.size() && rest[i] != ' ' && rest[i] != '\n') ++i;
        if (start == i) break;
        fields[n++] = rest.substr(start, i - start);
    }
    if (n <= 24) return std::nullopt;
    const auto ppid = parse_i32(fields[4]);
    const auto utime = parse_u64(fields[14]);
    const auto stime = parse_u64(fields[15]);
    const auto start = parse_u64(fields[22]);
    const auto rss = parse_u64(fields[24]);
    if (!ppid || !utime || !stime || !start) return std::nullopt;
    st.ppid = *ppid;
    st.cpu_ticks = *utime + *stime;
    st.start_ticks = *start;
    st.rss_pages = rss.value_or(0);  // the kernel prints it signed; treat oddities as 0
    return st;
}

std::optional<std::uint64_t> parse_status_footprint(std::string_view text) {
    const auto anon = status_bytes(text, "RssAnon:");
    if (!anon) return std::nullopt;
    return *anon + status_bytes(text, "VmSwap:").value_or(0);
}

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

bool cgroup_is_service(std::string_view text) {
    // "hierarchy-ID:controllers:path": the unified hierarchy has no controllers, systemd's own
    // v1 hierarchy is "name=systemd".
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto nl = text.find('\n', pos);
        const std::string_view line =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        const auto c1 = line.find(':');
        const auto c2 = c1 == std::string_view::npos ? c1 : line.find(':', c1 + 1);
        if (c2 != std::string_view::npos) {
            const std::string_view controllers = line.substr(c1 + 1, c2 - c1 - 1);
            if (controllers.empty() || controllers == "name=systemd") {
                if (last_component(line.substr(c2 + 1)).ends_with(".service")) return true;
            }
        }
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    return false;
}

void read_linux_processes(const std::string& proc_root, const ProcessVisitor& visit) {
    const int proc_fd = ::open(proc_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc_fd < 0) return;
    DIR* dir = ::fdopendir(::dup(proc_fd));
    if (!dir) {
        ::close(proc_fd);
        return;
    }
    FileBuffer buf;
    char path[64];

    std::deque<Listed> listed;
    while (const dirent* e = ::readdir(dir)) {
        const auto pid_text = std::string_view(e->d_name);
        if (pid_text.empty() || pid_text[0] < '1' || pid_text[0] > '9') continue;
        const auto parsed = parse_i32(pid_text);
        if (!parsed) continue;
        const std::int32_t pid = *parsed;
        std::snprintf(path, sizeof path, "%d/stat", pid);
        if (!buf.read_at(proc_fd, path)) continue;  // already gone
        if (auto st = parse_proc_stat(buf.text())) listed.push_back({pid, std::move(*st)});
    }
    ::closedir(dir);
    std::sort(listed.begin(), listed.end(),
              [](const Listed& a, const Listed& b) { return a.pid < b.pid; });

    const auto ticks_per_sec = static_cast<std::uint64_t>(std::max(::sysconf(_SC_CLK_TCK), 1L));
    const auto page_bytes = static_cast<std::uint64_t>(std::max(::sysconf(_SC_PAGESIZE), 1L));
    const auto uptime_ticks = static_cast<std::uint64_t>(read_uptime_secs(proc_root, buf) *
                                                         static_cast<double>(ticks_per_sec));
    const bool read_status = swap_in_use(proc_root, buf);

    // The user's service manager ("systemd --user") adopts orphans as a subreaper, like pid 1.
    std::unordered_set<std::int32_t> managers;
    for (const auto& l : listed) {
        if (l.pid == 1 || l.stat.comm != "systemd") continue;
        std::snprintf(path, sizeof path, "%d/cmdline", l.pid);
        if (!buf.read_at(proc_fd, path)) continue;
        const auto argv = split_cmdline(buf.text());
        if (std::find(argv.begin(), argv.end(), "--user") != argv.end()) managers.insert(l.pid);
    }

    ProbedProcess p;
    for (auto& l : listed) {
        p.pid = l.pid;
        p.ppid = l.stat.ppid;
        std::snprintf(path, sizeof path, "%d/cmdline", l.pid);
        split_cmdline(buf.read_at(proc_fd, path) ? buf.text() : std::string_view(), p.argv);
        p.name = widened_name(l.stat.comm, p.argv);
        p.exe = exe_name(l.stat.comm, p.argv);

        std::optional<std::uint64_t> footprint;
        std::snprintf(path, sizeof path, read_status ? "%d/status" : "%d/statm", l.pid);
        if (buf.read_at(proc_fd, path)) {
            footprint = read_status ? parse_status_footprint(buf.text())
                                    : parse_statm_anon(buf.text(), page_bytes);
        }
        // Kernel threads have no memory of their own; statm shows zeros for them.
        p.memory_bytes = footprint ? *footprint : l.stat.rss_pages * page_bytes;

        const std::uint64_t age_ticks =
            uptime_ticks > l.stat.start_ticks ? uptime_ticks - l.stat.start_ticks : 0;
        p.run_secs = age_ticks / ticks_per_sec;
        p.cpu_secs = l.stat.cpu_ticks / ticks_per_sec;
        p.adopted = p.ppid == 1 || managers.contains(p.ppid);
        p.in_launchd = false;
        if (p.adopted) {
            std::snprintf(path, sizeof path, "%d/cgroup", l.pid);
            p.in_launchd = buf.read_at(proc_fd, path) && cgroup_is_service(buf.text());
        }
        visit(p);
    }
    ::close(proc_fd);
}

}  // namespace tarnwick
