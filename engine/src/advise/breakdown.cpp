/*
 * Ranks instance groups by memory and renders the largest as short text lines. Filtering, sorting
 * and cutting come first, so text is built only for the groups that survive. The group key then
 * selects one of three forms: browser, script runtime or plain process count.
 */
#include "advise/breakdown.h"

#include <algorithm>

#include "advise/tabs_for_key.h"
#include "classify/linux_shapes.h"
#include "classify/predicates.h"
#include "classify/script_entries.h"
#include "common/size_text.h"
#include "common/text.h"

namespace tarnwick {

namespace {

constexpr std::uint64_t k_min_breakdown_mb = 80;
constexpr std::size_t k_max_breakdown_lines = 6;

// Points into the caller's groups instead of copying them, and keeps the sum so that sorting does
// not call mb() again.
struct Sized {
    const InstanceGroup* group;
    std::uint64_t mb;
};

std::string browser_line(const InstanceGroup& g, const std::string& size,
                         const std::vector<BrowserTabs>& tabs) {
    std::string line = g.key + ": " + size + " (" + counted(g.members.size(), "proc");
    // The tab count appears only when a record matches the key; a missing record is not shown as
    // zero tabs.
    if (const auto* record = tabs_for_key(g.key, tabs))
        line += ", " + counted(static_cast<std::uint64_t>(record->count), "tab");
    const auto renderers = std::count_if(g.members.begin(), g.members.end(),
                                         [](const ProcInfo* p) { return is_renderer(*p); });
    if (renderers > 0) line += ", " + counted(static_cast<std::uint64_t>(renderers), "renderer");
    return line + ")";
}

}  // namespace

std::vector<std::string> breakdown(const std::vector<InstanceGroup>& groups,
                                   const std::vector<BrowserTabs>& tabs) {
    std::vector<Sized> heavy;
    for (const auto& g : groups) {
        const auto mb = g.mb();
        if (!g.members.empty() && mb >= k_min_breakdown_mb) heavy.push_back({&g, mb});
    }
    std::stable_sort(heavy.begin(), heavy.end(),
                     [](const Sized& a, const Sized& b) { return a.mb > b.mb; });
    // The size check matters: resizing a shorter list would pad it with null group pointers, which
    // the loop below dereferences.
    if (heavy.size() > k_max_breakdown_lines) heavy.resize(k_max_breakdown_lines);

    std::vector<std::string> lines;
    for (const auto& [g, mb] : heavy) {
        const std::string size = size_text(mb);
        const auto n = g->members.size();
        if (is_browser(g->key)) {
            lines.push_back(browser_line(*g, size, tabs));
        } else if (is_runtime(g->key)) {
            lines.push_back(g->key + ": " + size + " · " +
                            script_summary(script_entries(g->members), 3));
        } else {
            lines.push_back(g->key + ": " + size + " (" + std::to_string(n) + " proc" +
                            (n == 1 ? "" : "s") + ")");
        }
    }
    return lines;
}

}  // namespace tarnwick
