/*
 * Links the processes of one snapshot by position: the constructor fills a pid map and child lists
 * threaded through two index arrays, and lookups and upward walks then only read them.
 */
#include "classify/process_index.h"

namespace tarnwick {

ProcessIndex::ProcessIndex(const std::vector<ProcInfo>& processes)
    : processes_(&processes),
      first_child_(processes.size(), k_none),
      next_sibling_(processes.size(), k_none) {
    by_pid_.reserve(processes.size());
    // The map has to be complete before the links are made, as a parent may be listed after its
    // child. try_emplace keeps the first position when a pid repeats.
    for (std::uint32_t i = 0; i < processes.size(); ++i) by_pid_.try_emplace(processes[i].pid, i);
    // Prepending in reverse leaves every child list in inventory order.
    for (std::uint32_t i = static_cast<std::uint32_t>(processes.size()); i-- > 0;) {
        const ProcInfo& p = processes[i];
        if (p.ppid == p.pid) continue;
        const auto parent = by_pid_.find(p.ppid);
        if (parent == by_pid_.end()) continue;
        next_sibling_[i] = first_child_[parent->second];
        first_child_[parent->second] = i;
    }
}

const ProcInfo* ProcessIndex::find(std::int32_t pid) const {
    const auto it = by_pid_.find(pid);
    return it == by_pid_.end() ? nullptr : &(*processes_)[it->second];
}

std::unordered_set<std::int32_t> ProcessIndex::ancestry(std::int32_t pid) const {
    std::unordered_set<std::int32_t> out;
    // The visited set also ends parent cycles.
    while (pid >= 2 && out.insert(pid).second) {
        const ProcInfo* p = find(pid);
        if (!p) break;
        pid = p->ppid;
    }
    return out;
}

}  // namespace tarnwick
