/*
 * Combines job definitions with separately gathered service states, process data and disabled
 * lists into one BackgroundJob per definition. The parent map is inverted once, and each job's
 * tree is then walked from its pid to sum memory and CPU. A definition without a matching state
 * still appears, as not loaded and with an empty tree. The result is sorted before it is returned.
 */
#include "jobs/background_join.h"
#include "jobs/job_plist.h"

#include <algorithm>
#include <deque>
#include <tuple>

#include "jobs/job_source.h"

namespace tarnwick {

ChildMap childMapFromParents(const ParentMap& parents) {
    ChildMap children;
    for (const auto& [pid, parent] : parents) {
        // A process listed as its own parent would otherwise become its own child.
        if (pid != parent) children[parent].push_back(pid);
    }
    for (auto& [parent, list] : children) std::sort(list.begin(), list.end());
    return children;
}

std::vector<Pid> breadthFirstTree(Pid root, const ChildMap& children) {
    std::vector<Pid> tree;
    PidSet taken;
    std::deque<Pid> queue{root};
    while (!queue.empty()) {
        const Pid pid = queue.front();
        queue.pop_front();
        // Pids 0 and 1 are left out, since launchd as a root would pull in nearly every process.
        // The `taken` set ends the walk even if the parent data forms a loop. With 10 having
        // children 11 and 12, and 11 having 13, the result is 10, 11, 12, 13.
        if (pid <= 1 || !taken.insert(pid).second) continue;
        tree.push_back(pid);
        if (auto it = children.find(pid); it != children.end()) {
            queue.insert(queue.end(), it->second.begin(), it->second.end());
        }
    }
    return tree;
}

std::vector<BackgroundJob> joinBackgroundJobs(
    const BackgroundSources& sources,
    const std::function<JobOrigin(const JobDefinition&)>& origin) {
    const ChildMap children = childMapFromParents(sources.parents);
    std::vector<BackgroundJob> jobs;
    jobs.reserve(sources.plists.size());
    for (const JobDefinition& plist : sources.plists) {
        BackgroundJob job;
        job.definition = plist;
        if (auto it = sources.states.find(JobPlist::serviceTarget(plist, sources.uid));
            it != sources.states.end()) {
            job.state = it->second;
            job.loaded = true;
        }
        if (job.state.pid) job.tree = breadthFirstTree(*job.state.pid, children);
        for (Pid pid : job.tree) {
            auto state = sources.processStates.find(pid);
            if (state != sources.processStates.end() && state->second.starts_with("Z")) {
                job.zombies.push_back(pid);
                // Zombies stay in the tree but are left out of the sums.
                continue;
            }
            if (auto row = sources.rows.find(pid); row != sources.rows.end()) {
                job.footprintMB += row->second.rssMB;
                job.cpu += row->second.cpu;
            }
        }
        const auto& disabled =
            plist.scope == JobScope::system ? sources.systemDisabled : sources.userDisabled;
        job.disabled = disabled.count(plist.label) > 0;
        job.origin = origin(plist);
        jobs.push_back(std::move(job));
    }
    sortBackgroundJobs(jobs);
    return jobs;
}

void sortBackgroundJobs(std::vector<BackgroundJob>& jobs) {
    std::stable_sort(jobs.begin(), jobs.end(), [](const BackgroundJob& a, const BackgroundJob& b) {
        auto key = [](const BackgroundJob& j) {
            // Smaller keys sort first, so sizes are negated: 200 MB becomes -200 and precedes -50.
            // The zombie count is cast to a signed type before negation, as an unsigned one would
            // wrap. The flags are inverted because false sorts before true, which puts running and
            // loaded jobs ahead.
            return std::make_tuple(-j.footprintMB, -static_cast<long>(j.zombies.size()),
                                   !j.running(), !j.loaded);
        };
        if (key(a) != key(b)) return key(a) < key(b);
        return a.definition.label < b.definition.label;
    });
}

}  // namespace tarnwick
