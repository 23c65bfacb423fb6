#include "platform/linux/linux_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <unordered_set>

#include "platform/linux/proc_file.h"

namespace tarnwick {

namespace {

constexpr std::size_t kCommMaxBytes = 15;  // TASK_COMM_LEN - 1

template <class T>
bool parse_number(std::string_view s, T& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

std::string_view last_component(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "Key:   1234 kB" -> bytes when the line starts with `key`.
std::optional<std::uint64_t> status_kb(std::string_view text, std::string_view key) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto nl = text.find('\n', pos);
        const std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (line.starts_with(key)) {
            std::string_view rest = line.substr(key.size());
            const auto b = rest.find_first_not_of(" \t");
            if (b == std::string_view::npos) return std::nullopt;
            rest = rest.substr(b, rest.find(' ', b) == std::string_view::npos ? std::string_view::npos
                                                                                : rest.find(' ', b) - b);
            std::uint64_t kb = 0;
            if (!parse_number(rest, kb)) return std::nullopt;
            return kb << 10;
        }
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    return std::nullopt;
}

// A small record of every process, taken before any argument vector is read, so that adopted
// processes are known whatever the listing order of them and their service manager.
struct Listed {
    std::int32_t pid;
    ProcStat stat;
};

double read_uptime_secs(const std::string& proc_root, std::string& buf) {
    if (!read_file_into(proc_root + "/uptime", buf)) return 0.0;
    return std::strtod(buf.c_str(), nullptr);
}

bool is_user_manager(const ProcessFacts& p) {
    return p.pid != 1 && p.name == "systemd" && std::find(p.argv.begin(), p.argv.end(), "--user") != p.argv.end();
}

}  // namespace

std::optional<ProcStat> parse_proc_stat(std::string_view text) {
    // "pid (comm) state ppid ..."; the name may itself contain spaces and parentheses.
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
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
    std::uint64_t utime = 0, stime = 0;
    std::int64_t rss = 0;
    if (!parse_number(fields[4], st.ppid) || !parse_number(fields[14], utime) || !parse_number(fields[15], stime) ||
        !parse_number(fields[22], st.start_ticks) || !parse_number(fields[24], rss)) {
        return std::nullopt;
    }
    st.cpu_ticks = utime + stime;
    st.rss_pages = rss > 0 ? static_cast<std::uint64_t>(rss) : 0;
    return st;
}

std::optional<std::uint64_t> parse_status_footprint(std::string_view text) {
    const auto anon = status_kb(text, "RssAnon:");
    if (!anon) return std::nullopt;
    return *anon + status_kb(text, "VmSwap:").value_or(0);
}

std::vector<std::string> split_cmdline(std::string_view text) {
    std::vector<std::string> argv;
    if (text.empty()) return argv;
    const bool nul_separated = text.back() == '\0';
    if (nul_separated) text.remove_suffix(1);
    const char sep = nul_separated ? '\0' : ' ';
    std::size_t pos = 0;
    for (;;) {
        const auto end = text.find(sep, pos);
        argv.emplace_back(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    if (argv.size() == 1 && sep == '\0' && argv[0].find(' ') != std::string::npos) {
        const std::string whole = std::move(argv[0]);
        return split_cmdline(whole);  // no trailing NUL: splits at spaces
    }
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
        const std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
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
    std::string buf;
    char path[64];

    std::vector<Listed> listed;
    while (const dirent* e = ::readdir(dir)) {
        std::int32_t pid = 0;
        if (!parse_number(std::string_view(e->d_name), pid) || pid <= 0) continue;
        std::snprintf(path, sizeof path, "%d/stat", pid);
        if (!read_file_at(proc_fd, path, buf)) continue;  // gone, or not ours to read
        if (auto st = parse_proc_stat(buf)) listed.push_back({pid, std::move(*st)});
    }
    ::closedir(dir);
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.pid < b.pid; });

    const long ticks_per_sec = std::max(::sysconf(_SC_CLK_TCK), 1L);
    const long page_bytes = std::max(::sysconf(_SC_PAGESIZE), 1L);
    const auto uptime_ticks = static_cast<std::uint64_t>(read_uptime_secs(proc_root, buf) * static_cast<double>(ticks_per_sec));

    // The user's service manager ("systemd --user") adopts orphans as a subreaper, like pid 1.
    std::unordered_set<std::int32_t> managers;
    for (const auto& l : listed) {
        if (l.pid == 1 || l.stat.comm != "systemd") continue;
        std::snprintf(path, sizeof path, "%d/cmdline", l.pid);
        ProcessFacts probe;
        probe.pid = l.pid;
        probe.name = l.stat.comm;
        if (read_file_at(proc_fd, path, buf)) probe.argv = split_cmdline(buf);
        if (is_user_manager(probe)) managers.insert(l.pid);
    }

    ProcessFacts p;
    for (auto& l : listed) {
        p.pid = l.pid;
        p.ppid = l.stat.ppid;
        std::snprintf(path, sizeof path, "%d/cmdline", l.pid);
        p.argv = read_file_at(proc_fd, path, buf) ? split_cmdline(buf) : std::vector<std::string>{};
        p.name = widened_name(l.stat.comm, p.argv);
        p.exe = exe_name(l.stat.comm, p.argv);
        std::snprintf(path, sizeof path, "%d/status", l.pid);
        std::optional<std::uint64_t> footprint;
        if (read_file_at(proc_fd, path, buf)) footprint = parse_status_footprint(buf);
        p.memory_bytes = footprint ? *footprint : l.stat.rss_pages * static_cast<std::uint64_t>(page_bytes);
        const std::uint64_t age_ticks = uptime_ticks > l.stat.start_ticks ? uptime_ticks - l.stat.start_ticks : 0;
        p.run_secs = age_ticks / static_cast<std::uint64_t>(ticks_per_sec);
        p.cpu_secs = l.stat.cpu_ticks / static_cast<std::uint64_t>(ticks_per_sec);
        p.adopted = p.ppid == 1 || managers.contains(p.ppid);
        p.in_launchd = false;
        if (p.adopted) {
            std::snprintf(path, sizeof path, "%d/cgroup", l.pid);
            p.in_launchd = read_file_at(proc_fd, path, buf) && cgroup_is_service(buf);
        }
        visit(p);
    }
    ::close(proc_fd);
}

}  // namespace tarnwick
