/*
 * Finds build and test jobs that have run long on almost no CPU and offers to stop each one with
 * its tree. A process passes the cheap tests first (age, session membership, command label), then
 * the parent lookup and last the tree walk, whose CPU time and memory are summed. Pids of agent
 * sessions are refused both as candidates and as tree members, so no action here stops one.
 */
#include <cstdio>

#include "advise/plan_passes.h"
#include "classify/linux_shapes.h"
#include "classify/script_label.h"
#include "common/duration_text.h"
#include "common/text.h"
#include "common/utf8.h"

namespace tarnwick {

namespace {

constexpr std::uint64_t k_stuck_after_secs = 1800;
constexpr std::size_t k_started_by_chars = 80;

std::string one_decimal(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Prefers the full command line and falls back to the process name. The limit is in characters
// while substr counts bytes, hence prefix_bytes.
std::string started_by(const ProcInfo* parent) {
    if (!parent) return "unknown";
    const std::string_view who =
        parent->cmd.empty() ? classification_name(*parent) : std::string_view(parent->cmd);
    return std::string(who.substr(0, prefix_bytes(who, k_started_by_chars)));
}

}  // namespace

std::vector<AdviceAction> stuck_job_actions(const PlanInput& in) {
    std::vector<AdviceAction> out;
    const ProcessIndex& index = in.classification.index;
    const auto& session_pids = in.classification.sessions.pids;
    for (const ProcInfo& p : in.snapshot.processes) {
        // Young jobs cannot be stuck yet; checking that first keeps the tree walks rare.
        if (p.run_secs < k_stuck_after_secs || session_pids.contains(p.pid)) continue;
        const auto label = dev_tool_label(p.cmd);
        if (!label) continue;
        const ProcInfo* parent = index.parent(p);
        // Only the top of a chain of build tools is a candidate.
        if (parent && dev_tool_label(parent->cmd)) continue;

        const auto tree =
            index.tree(p, [&](const ProcInfo& c) { return !session_pids.contains(c.pid); });
        // Summed over the whole tree, so a build tool that idles while its children work is not
        // taken as stuck. For a job of 3600 s, 71 CPU seconds give 7100 against 7200 and it is
        // offered; 72 reach the limit and it is skipped.
        std::uint64_t cpu_secs = 0;
        std::uint64_t mb = 0;
        for (const ProcInfo* t : tree) {
            cpu_secs += t->cpu_secs;
            mb += t->mb;
        }
        // Under 2 % of one CPU on average since the job started.
        if (100 * cpu_secs >= 2 * p.run_secs) continue;

        AdviceAction a;
        // The age test leaves run_secs at 1800 or more, so the division never meets zero.
        a.label =
            "Stop stuck " + *label + " (running " + duration_text(p.run_secs) + ", " +
            one_decimal(static_cast<double>(cpu_secs) / static_cast<double>(p.run_secs) * 100.0) +
            "% CPU)";
        a.detail = "Started by: " + started_by(parent) +
                   ". It has used almost no CPU since it started, so it is waiting on something "
                   "that will not "
                   "come. Stopping it ends only this job, not the program that started it.";
        a.kind = ActionKind::Quit;
        for (const ProcInfo* t : tree) a.pids.push_back(t->pid);
        a.reclaim_mb = mb;
        out.push_back(std::move(a));
    }
    return out;
}

}  // namespace tarnwick
