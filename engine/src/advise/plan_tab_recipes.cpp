/*
 * Builds the two Guide actions that tell the user how to close heavy browser tabs by hand; neither
 * carries pids. Both pick the renderer processes out of the members and order them by memory. One
 * starts from a browser's tab record and can name open tabs, the other has only an instance group
 * and reports process sizes.
 */
#include <algorithm>

#include "advise/plan_passes.h"
#include "classify/linux_shapes.h"
#include "common/size_text.h"
#include "common/text.h"

namespace tarnwick {

namespace {

// Sorts its own copy, so the group's member order stays as it was. Equal sizes keep that order.
std::vector<const ProcInfo*> heaviest_first(std::vector<const ProcInfo*> procs) {
    std::stable_sort(procs.begin(), procs.end(),
                     [](const ProcInfo* a, const ProcInfo* b) { return a->mb > b->mb; });
    return procs;
}

std::vector<const ProcInfo*> renderers(const std::vector<const ProcInfo*>& members,
                                       bool without_extensions) {
    std::vector<const ProcInfo*> out;
    for (const ProcInfo* p : members) {
        if (is_renderer(*p) && !(without_extensions && is_extension_process(*p))) out.push_back(p);
    }
    return out;
}

// Lists sizes in the order given, so callers sort first. A count above the list's length is
// harmless.
std::string sizes_of(const std::vector<const ProcInfo*>& procs, std::size_t count) {
    std::vector<std::string> sizes;
    for (std::size_t i = 0; i < procs.size() && i < count; ++i)
        sizes.push_back(size_text(procs[i]->mb));
    return join(sizes, ", ");
}

// Gives "title (site)" when both are known, else the one that is there, or empty text when neither
// is.
std::string tab_entry_text(const TabEntry& e) {
    if (!e.title.empty() && !e.site.empty()) return e.title + " (" + e.site + ")";
    return e.site.empty() ? e.title : e.site;
}

}  // namespace

AdviceAction tab_list_guide(const BrowserTabs& record, const std::vector<const ProcInfo*>& members,
                            std::uint64_t mb) {
    auto tab_processes = renderers(members, true);
    // With fewer than three processes left, the list is rebuilt with extension processes included:
    // 2 tabs and 2 extensions then give 4 entries.
    if (tab_processes.size() < 3) tab_processes = renderers(members, false);
    tab_processes = heaviest_first(std::move(tab_processes));

    std::vector<std::string> lines;
    if (!record.tabs.empty()) {
        std::vector<std::string> open;
        for (std::size_t i = 0; i < record.tabs.size() && i < 8; ++i)
            open.push_back(tab_entry_text(record.tabs[i]));
        lines.push_back("Open: " + join(open, " · "));
    }
    // With no renderer among the members this line is left out, and the Task Manager hint below
    // still stands.
    if (!tab_processes.empty())
        lines.push_back("Heaviest tab processes: " + sizes_of(tab_processes, 5));
    lines.emplace_back(
        "In Brave/Chrome: Shift+Esc opens Task Manager. Sort by Memory, kill the heavy tabs.");

    AdviceAction a;
    a.label = "Close heavy " + record.app + " tabs (" + std::to_string(record.count) + " open, ~" +
              size_text(mb) + ")";
    a.detail = join(lines, "\n");
    a.kind = ActionKind::Guide;
    a.reclaim_mb = mb;
    return a;
}

AdviceAction renderer_guide(const InstanceGroup& group, std::uint64_t mb) {
    const auto tab_processes = heaviest_first(renderers(group.members, false));
    // k is 0 when the group has no renderer; the detail then says "little memory" in place of an
    // empty size list.
    const std::size_t k = std::min<std::size_t>(tab_processes.size(), 6);
    AdviceAction a;
    a.label = "Close heavy " + group.key + " tabs (~" + std::to_string(tab_processes.size()) +
              " tab processes, ~" + size_text(mb) + ")";
    a.detail = "Its " + std::to_string(k) + " heaviest tabs use " +
               (k == 0 ? std::string("little memory") : sizes_of(tab_processes, k)) +
               ". Press Shift+Esc in " + group.key +
               " to open its Task Manager, sort by Memory and close the heavy tabs.";
    a.kind = ActionKind::Guide;
    a.reclaim_mb = mb;
    return a;
}

}  // namespace tarnwick
