#include "actions/session_stopper.h"

#include <algorithm>
#include <optional>

namespace tarnwick::SessionStopper {
namespace {

// Parent steps from `pid` to the root, every step landing on a candidate; nullopt when the
// chain leaves the candidates, breaks off or loops.
std::optional<int> depthBelowRoot(Pid pid, Pid rootPid, const PidSet& candidates,
                                  const ParentMap& parents) {
    PidSet seen{pid};
    Pid current = pid;
    int steps = 0;
    for (;;) {
        auto parent = parents.find(current);
        if (parent == parents.end()) return std::nullopt;
        ++steps;
        if (parent->second == rootPid) return steps;
        if (!candidates.contains(parent->second) || !seen.insert(parent->second).second)
            return std::nullopt;
        current = parent->second;
    }
}

}  // namespace

std::vector<Pid> terminationOrder(const PidSet& candidates, Pid rootPid, const ParentMap& parents) {
    std::vector<std::pair<Pid, std::optional<int>>> keyed;
    for (auto pid : candidates) {
        if (pid == rootPid) continue;
        keyed.push_back({pid, depthBelowRoot(pid, rootPid, candidates, parents)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.second.has_value() != b.second.has_value()) return a.second.has_value();
        if (a.second && *a.second != *b.second) return *a.second > *b.second;
        return a.first < b.first;
    });
    std::vector<Pid> order;
    for (const auto& [pid, depth] : keyed) order.push_back(pid);
    if (candidates.contains(rootPid)) order.push_back(rootPid);
    return order;
}

Outcome stop(const ProcessTools& tools, const std::vector<Pid>& pids, Pid rootPid, Pid selfPid,
             const StartTimes& listed, const PidSet& kept) {
    auto parents = ProcessTree::processParents(*tools.table);
    PidSet protectedSet = ProcessTree::protectedPids(
        selfPid, parents, ProcessTree::servicePids(tools.services->jobs()));
    protectedSet.insert(kept.begin(), kept.end());

    PidSet candidates;
    PidSet refused;
    for (auto pid : pids) {
        if (isSignallable(pid) && !protectedSet.contains(pid)) {
            candidates.insert(pid);
        } else {
            refused.insert(pid);
        }
    }
    Outcome outcome;
    if (!candidates.contains(rootPid)) {
        // A root that is refused (or not in the session) leaves the whole session alone.
        if (refused.contains(rootPid)) refused.insert(candidates.begin(), candidates.end());
        outcome.refused.assign(refused.begin(), refused.end());
        return outcome;
    }
    outcome.refused.assign(refused.begin(), refused.end());

    std::vector<Pid> signalled;
    for (auto pid : terminationOrder(candidates, rootPid, parents)) {
        if (tools.signals->send(pid, listed, ProcessSignal::terminate) == 0)
            signalled.push_back(pid);
    }

    // Alive means still the listed process: a pid taken by a newcomer counts as ended.
    auto alive = [&](const StateMap& states, Pid pid) {
        return ProcessTree::isAlive(states, pid) && tools.signals->startTime(pid) == listed.at(pid);
    };
    auto anyAlive = [&](const StateMap& states) {
        return std::any_of(signalled.begin(), signalled.end(),
                           [&](Pid pid) { return alive(states, pid); });
    };
    const double deadline = tools.clock->nowSeconds() + kWaitSeconds;
    while (tools.clock->nowSeconds() < deadline) {
        if (!anyAlive(ProcessTree::processStates(*tools.table))) break;
        tools.clock->sleepSeconds(kPollSeconds);
    }

    auto states = ProcessTree::processStates(*tools.table);
    std::vector<Pid> killed;
    for (auto pid : signalled) {
        if (alive(states, pid) && tools.signals->send(pid, listed, ProcessSignal::kill) == 0)
            killed.push_back(pid);
    }

    // SIGKILL takes effect a moment after it is sent (the process must be scheduled to die), and
    // a table read straight from the kernel can be quicker than that: give the killed processes a
    // short while to go before they are counted.
    const double killDeadline = tools.clock->nowSeconds() + kKillWaitSeconds;
    for (;;) {
        states = ProcessTree::processStates(*tools.table);
        const bool anyKilledAlive =
            std::any_of(killed.begin(), killed.end(), [&](Pid pid) { return alive(states, pid); });
        if (!anyKilledAlive || tools.clock->nowSeconds() >= killDeadline) break;
        tools.clock->sleepSeconds(kPollSeconds);
    }
    for (auto pid : signalled) {
        if (!alive(states, pid)) outcome.ended.push_back(pid);
    }
    return outcome;
}

}  // namespace tarnwick::SessionStopper
