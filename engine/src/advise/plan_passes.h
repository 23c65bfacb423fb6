#pragma once

// The planner's passes and recipes, one file each; only the planner calls them.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "advise/plan.h"

namespace tarnwick {

// Pass 1: runtime trees and agent-shell leftovers whose parent exited. Every pid of every such
// tree goes into `claimed`, whatever the tree's size.
std::vector<AdviceAction> detached_actions(const PlanInput& in,
                                           std::unordered_set<std::int32_t>& claimed);
// The detail of a detached tree: who adopted it, in the platform's words.
std::string detached_detail(const PlatformWords& words);
// Pass 2: browser instances (one-off profiles, automation profiles, the everyday browser).
std::vector<AdviceAction> browser_actions(const PlanInput& in);
// Pass 3: an application running in two or more versions at once.
std::vector<AdviceAction> duplicate_version_actions(const PlanInput& in);
// Pass 4: runtime workers by script, leaving out the pids claimed by pass 1.
std::vector<AdviceAction> runtime_actions(const PlanInput& in,
                                          const std::unordered_set<std::int32_t>& claimed);
// Pass 5: every other application.
std::vector<AdviceAction> app_actions(const PlanInput& in);
// Build and test jobs that have waited half an hour or more on almost no CPU.
std::vector<AdviceAction> stuck_job_actions(const PlanInput& in);

// Recipe T1: close heavy tabs, listing the open tabs of `record`.
AdviceAction tab_list_guide(const BrowserTabs& record, const std::vector<const ProcInfo*>& members,
                            std::uint64_t mb);
// Recipe T2: close heavy tabs, from the tab processes of a group.
AdviceAction renderer_guide(const InstanceGroup& group, std::uint64_t mb);

}  // namespace tarnwick
