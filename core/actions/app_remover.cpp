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
    auto parents = ProcessTree::processParents(*tools.commands);
    PidSet protectedSet = ProcessTree::protectedPids(selfPid, parents, {});
    protectedSet.insert(kept.begin(), kept.end());

    // A requested pid counts only while it is the listed process: a reused pid's tree is
    // somebody else's.
    std::vector<Pid> roots;
    PidSet gone;
    for (auto pid : pids) {
        if (!isSignallable(pid)) continue;
        auto it = listed.find(pid);
        if (it != listed.end() && tools.signals->startTime(pid) == it->second) {
            roots.push_back(pid);
        } else {
            gone.insert(pid);
        }
    }
    auto planned = plan(roots, parents, ProcessTree::launchdJobs(*tools.commands), protectedSet);

    // The descendants are identified as they are found; the roots as they were listed.
    StartTimes starts = tools.signals->startTimes(planned.kill);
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
        auto states = ProcessTree::processStates(*tools.commands);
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
