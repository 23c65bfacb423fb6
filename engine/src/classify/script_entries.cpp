/*
 * Merges processes with the same script label into entries that add up their memory, then sorts
 * the entries and prints the first few as text.
 */
#include "classify/script_entries.h"

#include <algorithm>
#include <unordered_map>

#include "classify/script_label.h"
#include "common/size_text.h"

namespace tarnwick {

std::vector<ScriptEntry> script_entries(const std::vector<const ProcInfo*>& members) {
    std::vector<ScriptEntry> entries;
    std::unordered_map<std::string, std::size_t> by_label;
    for (const ProcInfo* p : members) {
        auto label = script_label(*p);
        // The map stores positions, not pointers, because entries may move in memory as the vector
        // grows. The key is a copy of the label, which leaves the original free to be moved below.
        const auto [it, fresh] = by_label.try_emplace(label, entries.size());
        if (fresh) entries.push_back({std::move(label), 0, {}});
        ScriptEntry& e = entries[it->second];
        e.mb += p->mb;
        e.pids.push_back(p->pid);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.mb > b.mb; });
    return entries;
}

std::string script_summary(const std::vector<ScriptEntry>& entries, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < entries.size() && i < count; ++i) {
        if (i) out += ", ";
        out += entries[i].label + " " + size_text(entries[i].mb);
    }
    return out;
}

}  // namespace tarnwick
