/*
 * Builds Quit actions for process trees whose parent has exited. One walk over the snapshot picks
 * roots that are agent shells or non-browser runtimes, takes the tree under each from the shared
 * index and claims its pids before the size test, so that a tree too small to offer is still kept
 * from the runtime worker pass. Only the leftovers of agent shells are marked auto_safe.
 */
#include <algorithm>
#include <set>

#include "advise/plan_passes.h"
#include "classify/display_name.h"
#include "classify/linux_shapes.h"
#include "classify/predicates.h"
#include "classify/script_label.h"
#include "common/size_text.h"
#include "common/text.h"

namespace tarnwick {

namespace {

// Skips tree[0], the shell itself, which relies on the index putting the root first. The set drops
// repeats, so children node, bash and node read "bash, node".
std::string leftover_label(const std::vector<const ProcInfo*>& tree) {
    std::set<std::string, std::less<>> names;  // byte order
    for (std::size_t i = 1; i < tree.size(); ++i) names.emplace(classification_name(*tree[i]));
    return "Close leftover from a closed Claude session: " +
           join({names.begin(), names.end()}, ", ");
}

}  // namespace

std::string detached_detail(const PlatformWords& words) {
    return "The program that started it has exited, so " + std::string(words.serviceManager) +
           " adopted it. Nothing is waiting on it unless you started it on purpose with nohup or "
           "as a daemon.";
}

std::vector<AdviceAction> detached_actions(const PlanInput& in,
                                           std::unordered_set<std::int32_t>& claimed) {
    std::vector<AdviceAction> out;
    const ProcessIndex& index = in.classification.index;
    for (const ProcInfo& root : in.snapshot.processes) {
        if (root.pid < 2 || !adopted(root) || root.in_launchd) continue;
        // A root already inside an earlier tree is offered with that tree.
        if (claimed.contains(root.pid)) continue;
        const auto display = display_name(classification_name(root)).name;
        const bool agent_shell = is_agent_shell(display, root.cmd);
        // An agent shell passes at once. A browser is refused here even when it also counts as a
        // runtime, as the browser pass deals with it.
        if (!agent_shell && !(is_runtime(display) && !is_browser(display))) continue;

        const auto tree =
            index.tree(root, [](const ProcInfo& c) { return c.pid >= 2 && !c.in_launchd; });
        std::uint64_t mb = 0;
        AdviceAction a;
        for (const ProcInfo* p : tree) {
            claimed.insert(p->pid);
            a.pids.push_back(p->pid);
            mb += p->mb;
        }
        if (mb < in.thresholds.min_action_mb) continue;
        a.label = agent_shell ? leftover_label(tree)
                              : "Close detached " + script_label(root) + " (parent exited, " +
                                    counted(tree.size(), "proc") + ", ~" + size_text(mb) + ")";
        a.detail = detached_detail(in.words);
        a.kind = ActionKind::Quit;
        a.reclaim_mb = mb;
        a.auto_safe = agent_shell;
        out.push_back(std::move(a));
    }
    return out;
}

}  // namespace tarnwick
