#include "platform/linux/linux_memory.h"

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "platform/linux/proc_file.h"

namespace tarnwick {

namespace {

// Calls `line_fn` for each line of the text.
template <class F>
void for_each_line(std::string_view text, F line_fn) {
    while (!text.empty()) {
        const auto nl = text.find('\n');
        line_fn(text.substr(0, nl));
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
}

std::string_view trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::optional<std::uint64_t> parse_u64(std::string_view s) {
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

// "Key:   1234 kB" -> 1234 when the line's key is `key`.
std::optional<std::uint64_t> kb_value(std::string_view line, std::string_view key) {
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ':') return std::nullopt;
    std::string_view rest = trim(line.substr(key.size() + 1));
    if (rest.ends_with("kB")) rest = trim(rest.substr(0, rest.size() - 2));
    return parse_u64(rest);
}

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
std::optional<std::uint64_t> zram_bytes(const std::string& sys_root, std::string& buf) {
    const std::string block = sys_root + "/block";
    DIR* dir = ::opendir(block.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::uint64_t> total;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (!name.starts_with("zram")) continue;
        if (!read_file_into(block + "/" + std::string(name) + "/mm_stat", buf)) continue;
        if (const auto used = parse_zram_mm_stat(buf)) total = total.value_or(0) + *used;
    }
    ::closedir(dir);
    return total;
}

}  // namespace

MeminfoKb parse_meminfo(std::string_view text) {
    MeminfoKb m;
    for_each_line(text, [&](std::string_view line) {
        if (auto v = kb_value(line, "MemTotal")) m.mem_total = v;
        else if (auto v = kb_value(line, "MemAvailable")) m.mem_available = v;
        else if (auto v = kb_value(line, "SwapTotal")) m.swap_total = v;
        else if (auto v = kb_value(line, "SwapFree")) m.swap_free = v;
        else if (auto v = kb_value(line, "Zswap")) m.zswap = v;
    });
    return m;
}

std::optional<MemoryPsi> parse_memory_psi(std::string_view text) {
    std::optional<double> some, full;
    for_each_line(text, [&](std::string_view line) {
        if (line.starts_with("some ")) some = field_value(line, "avg10");
        if (line.starts_with("full ")) full = field_value(line, "avg10");
    });
    if (!some && !full) return std::nullopt;
    return MemoryPsi{some.value_or(0.0), full.value_or(0.0)};
}

std::uint8_t pressure_level_from_psi(const MemoryPsi& psi, std::uint64_t available_kb, std::uint64_t total_kb) {
    if (total_kb != 0 && available_kb * 2 >= total_kb) return 1;
    if (psi.full_avg10 >= 10.0) return 4;
    if (psi.some_avg10 >= 10.0) return 2;
    return 1;
}

std::optional<std::uint64_t> parse_vmstat_pgmajfault(std::string_view text) {
    std::optional<std::uint64_t> out;
    for_each_line(text, [&](std::string_view line) {
        if (line.starts_with("pgmajfault ")) out = parse_u64(trim(line.substr(11)));
    });
    return out;
}

std::optional<std::uint64_t> parse_zram_mm_stat(std::string_view text) {
    // orig_data_size compr_data_size mem_used_total ...
    int field = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n') ++i;
        if (start == i) break;
        if (++field == 3) return parse_u64(text.substr(start, i - start));
    }
    return std::nullopt;
}

MemoryFacts read_linux_memory(const std::string& proc_root, const std::string& sys_root) {
    MemoryFacts f;
    std::string buf;
    MeminfoKb m;
    if (read_file_into(proc_root + "/meminfo", buf)) m = parse_meminfo(buf);
    const std::uint64_t total_kb = m.mem_total.value_or(0);
    f.ram_total_bytes = total_kb << 10;
    if (m.mem_available) {
        const std::uint64_t available_kb = std::min(*m.mem_available, total_kb);
        f.ram_used_bytes = (total_kb - available_kb) << 10;
        if (total_kb != 0) f.pressure_free_pct = static_cast<std::uint8_t>(available_kb * 100 / total_kb);
    }
    if (m.swap_total) {
        f.swap_total_bytes = *m.swap_total << 10;
        f.swap_used_bytes = (*m.swap_total - std::min(m.swap_free.value_or(*m.swap_total), *m.swap_total)) << 10;
    }

    if (read_file_into(proc_root + "/pressure/memory", buf)) {
        if (const auto psi = parse_memory_psi(buf)) {
            f.pressure_level = pressure_level_from_psi(*psi, m.mem_available.value_or(0), total_kb);
        }
    }

    const auto zram = zram_bytes(sys_root, buf);
    if (m.zswap || zram) f.compressed_bytes = (m.zswap.value_or(0) << 10) + zram.value_or(0);

    if (read_file_into(proc_root + "/vmstat", buf)) f.pageins = parse_vmstat_pgmajfault(buf);

    double loads[3] = {0.0, 0.0, 0.0};
    if (::getloadavg(loads, 3) >= 1) f.load_1m = loads[0];
    f.ncpu = available_cpus();
    return f;
}

}  // namespace tarnwick
