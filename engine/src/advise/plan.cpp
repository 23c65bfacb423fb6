/*
 * Builds the ranked list of proposed actions from one classified snapshot. Depending on the level,
 * it gathers either tab hints or the results of several passes, which are merged and sorted by
 * priority and then by memory. The cap is applied before the stuck jobs are put in front, so those
 * neither use up places nor get cut.
 */
#include "advise/plan.h"

#include <algorithm>

#include "advise/plan_passes.h"
#include "advise/tabs_for_key.h"
#include "classify/predicates.h"
#include "common/text.h"

namespace tarnwick {

namespace {

void append(std::vector<AdviceAction>& to, std::vector<AdviceAction>&& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// At Ok only a browser with a great many tabs earns a hint.
std::vector<AdviceAction> ok_hints(const PlanInput& in) {
    std::vector<AdviceAction> out;
    for (const auto& g : in.classification.groups) {
        if (!is_browser(g.key)) continue;
        const auto mb = g.mb();
        // Asks for three times the usual size: with a minimum of 200 MB, a browser needs 600 MB.
        if (mb < 3 * in.thresholds.min_action_mb) continue;
        const auto* record = tabs_for_key(g.key, in.snapshot.browser_tabs);
        if (record && record->count >= 30) out.push_back(tab_list_guide(*record, g.members, mb));
    }
    return out;
}

std::vector<AdviceAction> pressure_actions(const PlanInput& in) {
    // This set goes to the detached pass first and the runtime pass later, so the second sees
    // whatever the first recorded. Keep that order.
    std::unordered_set<std::int32_t> claimed;
    std::vector<AdviceAction> out = detached_actions(in, claimed);
    append(out, browser_actions(in));
    append(out, duplicate_version_actions(in));
    append(out, runtime_actions(in, claimed));
    append(out, app_actions(in));
    std::stable_sort(out.begin(), out.end(), [](const AdviceAction& a, const AdviceAction& b) {
        const int pa = action_priority(a);
        const int pb = action_priority(b);
        return pa != pb ? pa < pb : a.reclaim_mb > b.reclaim_mb;
    });
    return out;
}

}  // namespace

// Ranks mostly by label wording, so rewording a label in a pass can silently move its action.
// Tests run top down: a "Quit duplicate" label gets 4 before the general "Quit " test could give
// it 6.
int action_priority(const AdviceAction& a) {
    if (a.auto_safe) return 0;
    if (a.label.starts_with("Close one-off browser profile")) return 1;
    if (a.label.starts_with("Close detached")) return 2;
    const std::string lower = lower_ascii(a.label);
    if (a.kind == ActionKind::Guide) return contains(lower, "tab") ? 3 : 7;
    if (contains(lower, "duplicate")) return 4;
    if (a.label.starts_with("Stop ")) return 5;
    if (a.label.starts_with("Quit ") && !contains(a.label, "completely")) return 6;
    return 8;
}

std::vector<AdviceAction> plan_actions(const PlanInput& in) {
    std::vector<AdviceAction> ranked = in.level == Level::Ok ? ok_hints(in) : pressure_actions(in);
    if (ranked.size() > in.thresholds.max_actions) ranked.resize(in.thresholds.max_actions);
    // Stuck jobs go first and are not counted against the cap.
    std::vector<AdviceAction> out = stuck_job_actions(in);
    append(out, std::move(ranked));
    return out;
}

}  // namespace tarnwick
