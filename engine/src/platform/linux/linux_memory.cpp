/*
 * Builds system-wide and per-group memory figures from kernel text files under the given roots.
 * The parsers see only text and leave a figure absent when its line is missing; the two readers
 * load the files and combine the results. read_linux_memory uses one FileBuffer for file after
 * file, so each text is parsed before the next read. read_linux_group_memory maps pids to cgroup
 * scopes, then merges the figures of each group's distinct scopes.
 */
#include "platform/linux/linux_memory.h"

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "common/text_scan.h"
#include "pellmark/cgroup_memory.h"
#include "pellmark/oom_log.h"
#include "pellmark/proc_files.h"

namespace tarnwick {

namespace {

using procfs::FileBuffer;

// "Key:   1234 kB" -> 1234 when the line's key is `key`.
std::optional<std::uint64_t> kb_value(std::string_view line, std::string_view key) {
    // The colon must follow the key directly, otherwise "Zswap" would also match the "Zswapped:"
    // line.
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ':')
        return std::nullopt;
    std::string_view rest = trim_space(line.substr(key.size() + 1));
    if (rest.ends_with("kB")) rest = trim_space(rest.substr(0, rest.size() - 2));
    return parse_u64(rest);
}

// Finds the number after "name=", up to the next space: "some avg10=1.25 avg60=0.80" with "avg10"
// gives 1.25. strtod needs a terminating NUL, which a view lacks, hence the copy; a value with
// trailing characters is rejected.
std::optional<double> field_value(std::string_view line, std::string_view name) {
    const std::string key = std::string(name) + "=";
    auto pos = line.find(key);
    if (pos == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(pos + key.size());
    rest = rest.substr(0, rest.find(' '));
    const std::string copy(rest);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    if (copy.empty() || end != copy.c_str() + copy.size()) return std::nullopt;
    return v;
}

// Prefers the affinity mask, then the online count, then 1, so the result is never zero.
std::uint64_t available_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<std::uint64_t>(n);
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<std::uint64_t>(online) : 1;
}

// Sum of the zram devices' memory; absent when there is none.
std::optional<std::uint64_t> zram_bytes(const std::string& sys_root, FileBuffer& buf) {
    const std::string block = sys_root + "/block";
    DIR* dir = ::opendir(block.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::uint64_t> total;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (!name.starts_with("zram")) continue;
        if (!buf.read(block + "/" + std::string(name) + "/mm_stat")) continue;
        // The total stays absent until one device parses, which keeps "no zram" distinct from
        // "zram using 0 bytes".
        if (const auto used = parse_zram_mm_stat(buf.text())) total = total.value_or(0) + *used;
    }
    ::closedir(dir);
    return total;
}

}  // namespace

MeminfoKb parse_meminfo(std::string_view text) {
    MeminfoKb m;
    for (const auto line : output_lines(text)) {
        if (auto v = kb_value(line, "MemTotal"))
            m.mem_total = v;
        else if (auto v = kb_value(line, "MemAvailable"))
            m.mem_available = v;
        else if (auto v = kb_value(line, "SwapTotal"))
            m.swap_total = v;
        else if (auto v = kb_value(line, "SwapFree"))
            m.swap_free = v;
        else if (auto v = kb_value(line, "Zswap"))
            m.zswap = v;
    }
    return m;
}

std::optional<MemoryPsi> parse_memory_psi(std::string_view text) {
    std::optional<double> some, full;
    for (const auto line : output_lines(text)) {
        if (line.starts_with("some ")) some = field_value(line, "avg10");
        if (line.starts_with("full ")) full = field_value(line, "avg10");
    }
    if (!some && !full) return std::nullopt;
    return MemoryPsi{some.value_or(0.0), full.value_or(0.0)};
}

std::uint8_t pressure_level_from_psi(const MemoryPsi& psi, std::uint64_t available_kb,
                                     std::uint64_t total_kb) {
    // A zero total means RAM size is unknown, so this exemption is skipped. With 6 of 16 GB
    // available, full 12 gives 4, and full 3 with some 15 gives 2; full is tested first because
    // the graver level must win.
    if (total_kb != 0 && available_kb * 2 >= total_kb) return 1;
    if (psi.full_avg10 >= 10.0) return 4;
    if (psi.some_avg10 >= 10.0) return 2;
    return 1;
}

std::optional<std::uint64_t> parse_vmstat_pgmajfault(std::string_view text) {
    std::optional<std::uint64_t> out;
    for (const auto line : output_lines(text)) {
        // 11 is the length of "pgmajfault " with its space.
        if (line.starts_with("pgmajfault ")) out = parse_u64(trim_space(line.substr(11)));
    }
    return out;
}

std::optional<std::uint64_t> parse_zram_mm_stat(std::string_view text) {
    // orig_data_size compr_data_size mem_used_total ...
    const auto words = split_words(text);
    if (words.size() < 3) return std::nullopt;
    return parse_u64(words[2]);
}

MemoryFacts read_linux_memory(const std::string& proc_root, const std::string& sys_root) {
    MemoryFacts f;
    FileBuffer buf;
    MeminfoKb m;
    if (buf.read(proc_root + "/meminfo")) m = parse_meminfo(buf.text());
    const std::uint64_t total_kb = m.mem_total.value_or(0);
    f.ram_total_bytes = total_kb << 10;
    if (m.mem_available) {
        // Clamping to the total keeps the subtraction from wrapping and the percentage within 100,
        // so it fits 8 bits. 6000 of 16000 kB available gives 37.
        const std::uint64_t available_kb = std::min(*m.mem_available, total_kb);
        f.ram_used_bytes = (total_kb - available_kb) << 10;
        if (total_kb != 0)
            f.pressure_free_pct = static_cast<std::uint8_t>(available_kb * 100 / total_kb);
    }
    if (m.swap_total) {
        f.swap_total_bytes = *m.swap_total << 10;
        // A missing SwapFree counts as all free, and one above SwapTotal is clamped, so used swap
        // is then 0 instead of wrapping.
        f.swap_used_bytes =
            (*m.swap_total - std::min(m.swap_free.value_or(*m.swap_total), *m.swap_total)) << 10;
    }

    if (buf.read(proc_root + "/pressure/memory")) {
        if (const auto psi = parse_memory_psi(buf.text())) {
            // Without MemAvailable the 0 passed here disables the half-of-RAM exemption, and PSI
            // alone decides.
            f.pressure_level = pressure_level_from_psi(*psi, m.mem_available.value_or(0), total_kb);
        }
    }

    const auto zram = zram_bytes(sys_root, buf);
    // The zswap figure is in kB and needs the shift; the zram sum is already in bytes.
    if (m.zswap || zram) f.compressed_bytes = (m.zswap.value_or(0) << 10) + zram.value_or(0);

    if (buf.read(proc_root + "/vmstat")) {
        f.pageins = parse_vmstat_pgmajfault(buf.text());
        f.oom_kills = procfs::parseVmstatOomKill(buf.text());
    }

    double loads[3] = {0.0, 0.0, 0.0};
    if (::getloadavg(loads, 3) >= 1) f.load_1m = loads[0];
    f.ncpu = available_cpus();
    return f;
}

std::vector<GroupMemoryFacts> read_linux_group_memory(
    const std::string& proc_root, const std::string& cgroup_root,
    const std::vector<std::vector<std::int32_t>>& groups) {
    // One entry per group, in the order of `groups`; a group without readable scopes keeps its
    // default entry.
    std::vector<GroupMemoryFacts> out(groups.size());
    // One look at the hierarchy first: a cgroup v1 machine costs nothing more.
    const auto root = procfs::unifiedMemoryRoot(cgroup_root);
    if (!root) return out;
    const procfs::ProcRoot proc(proc_root);
    procfs::FileBuffer buffer;
    // Caches scopes across groups, so a shared one is read once per call. Map nodes stay put on
    // insertion, which keeps the views and pointers held in `seen` valid.
    std::map<std::string, procfs::CgroupMemory, std::less<>> scopes;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // Keyed by path so that a scope counts once per group: two processes in a scope with 3
        // kills add 3, not 6.
        std::map<std::string_view, const procfs::CgroupMemory*> seen;
        for (const std::int32_t pid : groups[i]) {
            if (!proc.read(pid, "cgroup", buffer)) continue;
            const auto path = procfs::unifiedCgroupPath(buffer.text());
            // The root cgroup covers the whole machine, so its figures would say nothing about
            // this group.
            if (!path || *path == "/") continue;
            auto it = scopes.find(*path);
            if (it == scopes.end())
                it = scopes.emplace(std::string(*path), procfs::readCgroupMemory(*root, *path))
                         .first;
            seen.emplace(it->first, &it->second);
        }
        for (const auto& [path, memory] : seen) {
            // Pressures are percentages and do not add up, but kills are counts: scopes with 5 and
            // 12 percent and 1 and 2 kills give 12 and 3.
            if (memory->someAvg10)
                out[i].pressure_pct = std::max(out[i].pressure_pct.value_or(0), *memory->someAvg10);
            if (memory->oomKills)
                out[i].oom_kills = out[i].oom_kills.value_or(0) + *memory->oomKills;
        }
    }
    return out;
}

}  // namespace tarnwick
