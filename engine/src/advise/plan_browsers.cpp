/*
 * Proposes ways to win memory back from browser groups that reach the minimum action size. The
 * profile marker decides how far a proposal may go: one-off profiles can be closed outright, kept
 * and agent profiles get only advice about tabs, and unmarked browsers get tab advice plus a full
 * quit as last resort. Labels matter beyond display, because action_priority reads them when the
 * plan is sorted.
 */
#include <algorithm>

#include "advise/plan_passes.h"
#include "advise/tabs_for_key.h"
#include "classify/linux_shapes.h"
#include "classify/predicates.h"
#include "common/size_text.h"
#include "common/text.h"

namespace tarnwick {

namespace {

bool headless(const ProcInfo* p) { return contains(p->cmd, "--headless"); }

AdviceAction one_off_action(const InstanceGroup& g, std::uint64_t mb,
                            const std::vector<std::string>& kept) {
    // One member without the flag makes the whole group count as windowed.
    const bool all_headless = std::all_of(g.members.begin(), g.members.end(), headless);
    // The main process (the one without a helper "--type=") was adopted: its owner is gone.
    const bool main_adopted =
        std::any_of(g.members.begin(), g.members.end(),
                    [](const ProcInfo* p) { return !contains(p->cmd, "--type=") && adopted(*p); });
    const std::string mode = all_headless ? "Headless" : "Windowed";
    AdviceAction a;
    a.label = "Close one-off browser profile " + g.profile + " (" +
              counted(g.members.size(), "proc") + ", ~" + size_text(mb) + ")";
    a.detail =
        kept.empty()
            ? mode +
                  " automation instance with no kept profile set. Its owner usually exited "
                  "without closing it; closing it loses only that run."
            : mode + " automation instance outside TARNWICK_KEEP_PROFILES (" + join(kept, ",") +
                  "). Its owner usually exited without closing it; closing it loses only that run.";
    a.kind = ActionKind::Quit;
    for (const ProcInfo* p : g.members) a.pids.push_back(p->pid);
    a.reclaim_mb = mb;
    // Needs both signs: no member runs windowed, and the main process has lost its owner. An empty
    // group passes all_of but fails any_of, so it stays false. When true, action_priority puts the
    // action in the first rank.
    a.auto_safe = all_headless && main_adopted;
    return a;
}

AdviceAction automation_profile_guide(const InstanceGroup& g, std::uint64_t mb) {
    // Starts from the general renderer guide and replaces only the label and detail; the remaining
    // fields stay as that function set them.
    AdviceAction a = renderer_guide(g, mb);
    const auto tab_processes = std::count_if(g.members.begin(), g.members.end(),
                                             [](const ProcInfo* p) { return is_renderer(*p); });
    // The count covers renderer processes, not open tabs, hence the approximate sign and the
    // wording "tab processes".
    a.label = "Close tabs in automation profile " + g.profile + " (~" +
              std::to_string(tab_processes) + " tab processes, ~" + size_text(mb) + ")";
    a.detail = g.marker == ProfileMarker::Kept ? "Kept profile used by agents. Close tabs no "
                                                 "running agent needs. The tab list above covers "
                                                 "only your everyday browser."
                                               : "Automation browser with its own lasting profile "
                                                 "and open windows. It may be a browser you "
                                                 "use, so Pellmark never closes it for you. Close "
                                                 "tabs inside it, or keep it in Settings.";
    return a;
}

void everyday_browser_actions(const PlanInput& in, const InstanceGroup& g, std::uint64_t mb,
                              std::vector<AdviceAction>& out) {
    // The renderer guide is a fallback for a browser without a tab record. A record with 4 tabs or
    // fewer yields neither guide, leaving only the quit action below.
    if (const auto* record = tabs_for_key(g.key, in.snapshot.browser_tabs)) {
        // A browser with only a few tabs gets no tab hint: closing them is no plan.
        if (record->count > 4) out.push_back(tab_list_guide(*record, g.members, mb));
    } else {
        out.push_back(renderer_guide(g, mb));
    }
    AdviceAction quit;
    // The word "completely" keeps this label out of rank 6 in action_priority, so it sorts behind
    // ordinary app quits and is among the first to fall to the cap.
    quit.label = "Quit " + g.key + " completely (~" + size_text(mb) + ")";
    quit.detail = "Last resort: kills all " + std::to_string(g.members.size()) +
                  " processes. Prefer closing tabs first.";
    quit.kind = ActionKind::Quit;
    // Collects every process in the group, matching the count given in the detail text.
    for (const ProcInfo* p : g.members) quit.pids.push_back(p->pid);
    quit.reclaim_mb = mb;
    out.push_back(std::move(quit));
}

}  // namespace

std::vector<AdviceAction> browser_actions(const PlanInput& in) {
    std::vector<AdviceAction> out;
    for (const auto& g : in.classification.groups) {
        if (!is_browser(g.key)) continue;
        const auto mb = g.mb();
        if (mb < in.thresholds.min_action_mb) continue;
        // Kept and Agent share a branch that adds no quit action, so these profiles are never
        // proposed for closing as a whole here.
        switch (g.marker) {
            case ProfileMarker::OneOff:
                out.push_back(one_off_action(g, mb, in.kept_profiles));
                break;
            case ProfileMarker::Kept:
            case ProfileMarker::Agent:
                out.push_back(automation_profile_guide(g, mb));
                break;
            case ProfileMarker::None:
                everyday_browser_actions(in, g, mb, out);
                break;
        }
    }
    return out;
}

}  // namespace tarnwick
