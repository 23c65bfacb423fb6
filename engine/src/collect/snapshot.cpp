/*
 * Fills a Snapshot from what a SystemProbe reports. Both entry points convert the memory facts in
 * the same way; the full one then adds the processes and the browser tabs. That order matters,
 * because the tab reader is given the process names, which are copied from the finished inventory.
 */
#include "collect/snapshot.h"

#include <algorithm>
#include <cmath>

#include "collect/inventory.h"
#include "collect/tab_reader.h"

namespace tarnwick {

void apply_memory_facts(const MemoryFacts& facts, Snapshot& s) {
    s.ram_total_mb = facts.ram_total_bytes >> 20;
    s.ram_used_mb = facts.ram_used_bytes >> 20;
    s.swap_total_mb = facts.swap_total_bytes >> 20;
    s.swap_used_mb = facts.swap_used_bytes >> 20;
    // Without swap the division would be 0/0, which is not a number. 512 MiB used of 2048 gives
    // 25.0.
    s.swap_pct = facts.swap_total_bytes == 0
                     ? 0.0
                     : static_cast<double>(facts.swap_used_bytes) /
                           static_cast<double>(facts.swap_total_bytes) * 100.0;
    s.pressure_free_pct = facts.pressure_free_pct;
    s.pressure_level = facts.pressure_level;
    // Clearing first keeps a reused Snapshot from showing an old figure when the probe has none.
    s.compressed_mb.reset();
    if (facts.compressed_bytes) s.compressed_mb = *facts.compressed_bytes >> 20;
    s.pageins = facts.pageins;
    s.oom_kills = facts.oom_kills;
    // The document carries only finite numbers.
    s.load_1m = std::isfinite(facts.load_1m) && facts.load_1m > 0.0 ? facts.load_1m : 0.0;
    // At least 1, so dividing by it is defined.
    s.ncpu = std::max<std::uint64_t>(facts.ncpu, 1);
}

Result<Snapshot> take_system_snapshot(SystemProbe& probe) {
    Snapshot s;
    apply_memory_facts(probe.read_memory(), s);
    return s;
}

Result<Snapshot> take_snapshot(SystemProbe& probe) {
    Snapshot s;
    apply_memory_facts(probe.read_memory(), s);
    s.processes = take_inventory(probe);
    s.process_names.reserve(s.processes.size());
    for (const auto& p : s.processes) s.process_names.push_back(p.name);
    s.browser_tabs = read_browser_tabs(s.process_names);
    return s;
}

}  // namespace tarnwick
