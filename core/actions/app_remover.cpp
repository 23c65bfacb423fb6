#include "actions/app_remover.h"

#include <algorithm>
#include <map>
#include <string>

namespace tarnwick::AppRemover {

Plan plan(const std::vector<Pid>& pids, const ParentMap& parents, const LaunchdJobMap& launchdJobs,
          const PidSet& protectedPids) {
    std::map<Pid, std::vector<Pid>> children;
    for (const auto& [pid, parent] : parents) {
        if (pid != parent) children[parent].push_back(pid);
    }

    Plan result;
    std::vector<Pid> stack;
    for (auto pid : pids) {
        if (isSignallable(pid)) stack.push_back(pid);
    }
    PidSet visited;
    while (!stack.empty()) {
        Pid pid = stack.back();
        stack.pop_back();
        // A process table can claim anything, even that init is someone's child: pids below 2
        // are never planned, wherever they come from.
        if (!isSignallable(pid) || !visited.insert(pid).second) continue;
        if (protectedPids.contains(pid)) {
            result.skipped.push_back(pid);
            continue;
        }
        auto job = launchdJobs.find(pid);
        if (job != launchdJobs.end()) {
            const std::string& label = job->second;
            if (label.starts_with("com.apple.")) {
                result.skipped.push_back(pid);
                continue;
            }
            if (!label.starts_with("application.") &&
                std::find(result.bootout.begin(), result.bootout.end(), label) ==
                    result.bootout.end()) {
                result.bootout.push_back(label);
            }
        }
        result.kill.push_back(pid);
        if (auto it = children.find(pid); it != children.end()) {
            stack.insert(stack.end(), it->second.begin(), it->second.end());
        }
    }
    std::sort(result.kill.begin(), result.kill.end());
    std::sort(result.bootout.begin(), result.bootout.end());
    std::sort(result.skipped.begin(), result.skipped.end());
    return result;
}

Result remove(const ProcessTools& tools, const std::vector<Pid>& pids, const StartTimes& listed,
              const PidSet& kept, Pid selfPid) {
    // One read of the table gives each process's parent and, where the table tells it, its
    // start time: a descendant is identified by what that same read saw, so a child that ends
    // and whose pid is taken while the plan is made is never mistaken for the newcomer.
    const ProcessListing listing = tools.table->listing();
    const ParentMap parents = ProcessTree::parentsOf(listing);
    const ServiceJobMap services = tools.services->jobs();
    // Where booting a job out does not end it (systemd), its processes are not the remover's
    // to kill: they are protected like the service manager's own.
    PidSet protectedSet = ProcessTree::protectedPids(
        selfPid, parents,
        tools.services->bootoutEndsJobs() ? PidSet{} : ProcessTree::servicePids(services));
    protectedSet.insert(kept.begin(), kept.end());

    // The start time of `pid` as the listing saw it, else as it is now.
    const auto startOf = [&](Pid pid) -> std::optional<StartTime> {
        if (auto it = listing.find(pid); it != listing.end() && it->second.start)
            return it->second.start;
        return tools.signals->startTime(pid);
    };

    // A requested pid counts only while it is the listed process: a reused pid's tree is
    // somebody else's.
    std::vector<Pid> roots;
    PidSet gone;
    for (auto pid : pids) {
        if (!isSignallable(pid)) continue;
        auto it = listed.find(pid);
        if (it != listed.end() && startOf(pid) == it->second) {
            roots.push_back(pid);
        } else {
            gone.insert(pid);
        }
    }
    auto planned = plan(roots, parents, services, protectedSet);

    // The descendants are identified as the listing found them; the roots as they were listed.
    StartTimes starts;
    for (auto pid : planned.kill) {
        if (auto start = startOf(pid)) starts.emplace(pid, *start);
    }
    for (auto pid : roots) {
        if (auto it = listed.find(pid); it != listed.end()) starts[pid] = it->second;
    }

    // Freeze the whole tree first: a stopped process cannot notice a sibling's death and start
    // a replacement while the others are being killed.
    for (auto pid : planned.kill) tools.signals->send(pid, starts, ProcessSignal::stop);
    std::vector<Pid> signalled;
    for (auto pid : planned.kill) {
        if (tools.signals->send(pid, starts, ProcessSignal::kill) == 0) signalled.push_back(pid);
    }

    const std::string domain = "gui/" + std::to_string(tools.facts->currentUserId()) + "/";
    for (const auto& label : planned.bootout) {
        // The label is one argument of a direct exec, never shell text.
        tools.commands->run(ProcessTree::kLaunchctlPath, {"bootout", domain + label});
    }

    PidSet remaining(signalled.begin(), signalled.end());
    const double start = tools.clock->nowSeconds();
    while (!remaining.empty() && tools.clock->nowSeconds() - start < kWaitSeconds) {
        tools.clock->sleepSeconds(kPollSeconds);
        auto states = ProcessTree::processStates(*tools.table);
        std::erase_if(remaining, [&](Pid pid) {
            return !ProcessTree::isAlive(states, pid) ||
                   tools.signals->startTime(pid) != starts.at(pid);
        });
    }

    Result result;
    for (auto pid : signalled) {
        if (!remaining.contains(pid)) result.ended.push_back(pid);
    }
    result.bootedOut = planned.bootout;
    result.skipped = planned.skipped;
    PidSet signalledSet(signalled.begin(), signalled.end());
    for (auto pid : planned.kill) {
        if (!signalledSet.contains(pid)) result.skipped.push_back(pid);
    }
    result.skipped.insert(result.skipped.end(), remaining.begin(), remaining.end());
    result.gone.assign(gone.begin(), gone.end());
    std::sort(result.skipped.begin(), result.skipped.end());
    return result;
}

}  // namespace tarnwick::AppRemover
