/*
 * Proposes quitting ordinary apps, leaving browsers and script runtimes to other passes. Groups
 * are split by their number of versions: two or more go to the duplicate pass, the rest to the app
 * pass, so one group never yields both actions. Only the app pass applies size limits.
 */
#include <algorithm>

#include "advise/plan_passes.h"
#include "classify/predicates.h"
#include "common/size_text.h"
#include "common/text.h"

namespace tarnwick {

namespace {

// A background-like group (a daemon, helper, agent or service) is offered only when it is heavy.
bool background_like(const std::string& key) {
    const std::string lower = lower_ascii(key);
    // A trailing d suggests a daemon: "cupsd" qualifies, while "sshd" is too short at four
    // letters. Known apps are exempt from this test but not from the word test below.
    if (lower.ends_with('d') && lower.size() >= 5 && !is_known_app(lower)) return true;
    return contains(lower, "helper") || contains(lower, "agent") || contains(lower, "service");
}

// Has an effect only where min_action_mb is lower; otherwise the general limit already excludes
// these groups.
constexpr std::uint64_t k_background_min_mb = 300;

std::vector<std::int32_t> pids_of(const InstanceGroup& g) {
    std::vector<std::int32_t> pids;
    pids.reserve(g.members.size());
    for (const ProcInfo* p : g.members) pids.push_back(p->pid);
    return pids;
}

bool plain_app(const InstanceGroup& g) { return !is_browser(g.key) && !is_runtime(g.key); }

}  // namespace

std::vector<AdviceAction> duplicate_version_actions(const PlanInput& in) {
    std::vector<AdviceAction> out;
    for (const auto& g : in.classification.groups) {
        if (!plain_app(g) || g.versions.size() < 2) continue;
        // Sorts a copy because the classification is shared and const; sorting keeps the label
        // independent of discovery order.
        auto versions = g.versions;
        std::sort(versions.begin(), versions.end());
        const auto mb = g.mb();
        AdviceAction a;
        a.label = "Quit duplicate " + g.key + " versions (" + join(versions, ", ") + ": " +
                  std::to_string(g.members.size()) + " processes, " + size_text(mb) + ")";
        a.detail = "Two installs of the same app are running at once.";
        a.kind = ActionKind::Quit;
        // Takes the processes of all versions, so this action quits the whole group and not just
        // the surplus copy.
        a.pids = pids_of(g);
        a.reclaim_mb = mb;
        out.push_back(std::move(a));
    }
    return out;
}

std::vector<AdviceAction> app_actions(const PlanInput& in) {
    std::vector<AdviceAction> out;
    for (const auto& g : in.classification.groups) {
        if (!plain_app(g) || g.versions.size() > 1) continue;
        const auto mb = g.mb();
        if (mb < in.thresholds.min_action_mb) continue;
        if (background_like(g.key) && mb < k_background_min_mb) continue;
        AdviceAction a;
        a.label = g.members.size() == 1
                      ? "Quit " + g.key + " (~" + size_text(mb) + ")"
                      : "Quit " + g.key + " (" + std::to_string(g.members.size()) +
                            " processes, ~" + size_text(mb) + ")";
        // Agents are still offered, but with a caution, since quitting one could interrupt current
        // work.
        if (is_agent(g.key))
            a.detail = "This looks like an AI coding tool you may be using right now.";
        a.kind = ActionKind::Quit;
        a.pids = pids_of(g);
        a.reclaim_mb = mb;
        out.push_back(std::move(a));
    }
    return out;
}

}  // namespace tarnwick
