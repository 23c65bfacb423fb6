/*
 * Turns runtime instance groups into actions on single scripts, so that one worker can be stopped
 * without ending the others. Each group drops the pids already claimed, is split into script
 * entries and yields a Quit action for every entry of at least min_action_mb. Smaller entries are
 * summed and may together yield one Guide action, which carries no pids.
 */
#include <vector>

#include "advise/plan_passes.h"
#include "classify/predicates.h"
#include "classify/script_entries.h"
#include "common/size_text.h"
#include "common/text.h"

namespace tarnwick {

namespace {

constexpr std::size_t k_min_small_entries = 3;
constexpr std::size_t k_small_labels_listed = 5;

void runtime_group_actions(const PlanInput& in, const InstanceGroup& g,
                           const std::unordered_set<std::int32_t>& claimed,
                           std::vector<AdviceAction>& out) {
    std::vector<const ProcInfo*> remaining;
    for (const ProcInfo* p : g.members) {
        if (!claimed.contains(p->pid)) remaining.push_back(p);
    }
    const auto min_mb = in.thresholds.min_action_mb;
    std::vector<std::string> small_labels;
    std::uint64_t small_mb = 0;
    for (auto& e : script_entries(remaining)) {
        if (e.mb < min_mb) {
            small_labels.push_back(e.label);
            small_mb += e.mb;
            continue;
        }
        // Counted before the pids are moved out of the entry below.
        const auto n = e.pids.size();
        AdviceAction a;
        a.label = "Stop " + e.label + " (" + std::to_string(n) + " proc" + (n == 1 ? "" : "s") +
                  ", ~" + size_text(e.mb) + ")";
        a.detail = "Node/runtime worker, not the whole " + g.key +
                   " runtime. Safe to stop if you don't need this service.";
        a.kind = ActionKind::Quit;
        a.pids = std::move(e.pids);
        a.reclaim_mb = e.mb;
        out.push_back(std::move(a));
    }
    // Both limits must be met. With min_mb at 200, three entries of 50 MB sum to 150 and give
    // nothing, while four of 60 MB sum to 240 and give one review.
    if (small_labels.size() < k_min_small_entries || small_mb < min_mb) return;
    AdviceAction review;
    review.label = "Review small " + g.key + " workers (" + std::to_string(small_labels.size()) +
                   " groups, ~" + size_text(small_mb) + ")";
    // The label above already holds the full count, so this cut shortens only the detail: of 8
    // small entries it names 5.
    if (small_labels.size() > k_small_labels_listed) small_labels.resize(k_small_labels_listed);
    review.detail = "Includes: " + join(small_labels, ", ") +
                    ". Stop unused MCP servers / dev servers from their terminals.";
    review.kind = ActionKind::Guide;
    review.reclaim_mb = small_mb;
    out.push_back(std::move(review));
}

}  // namespace

std::vector<AdviceAction> runtime_actions(const PlanInput& in,
                                          const std::unordered_set<std::int32_t>& claimed) {
    std::vector<AdviceAction> out;
    for (const auto& g : in.classification.groups) {
        if (is_runtime(g.key)) runtime_group_actions(in, g, claimed, out);
    }
    return out;
}

}  // namespace tarnwick
