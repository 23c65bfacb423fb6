/*
 * Combines process listings, launchd jobs and signals into the operations that inspect and end
 * processes. Parent links and service pids feed the protected set, which end() consults together
 * with the recorded start times before it signals anything. Row and argument queries first drop
 * pids the table must not be asked for. Most failures to read show up as empty or missing results.
 */
#include "process/process_tree.h"

#include <string>

#include "pellmark/utf8.h"

namespace tarnwick::ProcessTree {

// Strict variant: one invalid UTF-8 byte discards the whole output, just as a failed start or
// nonzero exit does.
std::optional<std::string> run(CommandRunner& runner, const std::string& path,
                               const std::vector<std::string>& arguments) {
    auto result = runner.run(path, arguments);
    if (!result.started || result.exitStatus != 0 || !isValidUtf8(result.output))
        return std::nullopt;
    return std::move(result.output);
}

// Differs from run() only in repairing invalid bytes, so one badly encoded name doesn't lose the
// rest of the output.
std::optional<std::string> runLenient(CommandRunner& runner, const std::string& path,
                                      const std::vector<std::string>& arguments) {
    auto result = runner.run(path, arguments);
    if (!result.started || result.exitStatus != 0) return std::nullopt;
    return replacingInvalidUtf8(result.output);
}

ParentMap parentsOf(const ProcessListing& listing) {
    ParentMap parents;
    for (const auto& [pid, listed] : listing)
        parents.emplace_hint(parents.end(), pid, listed.parent);
    return parents;
}

ParentMap processParents(ProcessTable& table) { return parentsOf(table.listing()); }

StateMap processStates(ProcessTable& table) { return table.states(); }

// A pid missing from the snapshot counts as dead, and so does a zombie such as "Z+", which has
// nothing left to signal.
bool isAlive(const StateMap& states, Pid pid) {
    auto it = states.find(pid);
    return it != states.end() && !it->second.starts_with('Z');
}

LaunchdJobMap launchdJobs(CommandRunner& runner) {
    auto text = run(runner, kLaunchctlPath, {"list"});
    return text ? parseLaunchdJobs(*text) : LaunchdJobMap{};
}

// The input map is already sorted by pid, so hinting at the end makes each insertion cheap.
LaunchdJobMap launchdServiceJobs(const LaunchdJobMap& jobs) {
    LaunchdJobMap services;
    for (const auto& [pid, label] : jobs) {
        if (!label.starts_with("application.")) services.emplace_hint(services.end(), pid, label);
    }
    return services;
}

PidSet servicePids(const ServiceJobMap& jobs) {
    PidSet pids;
    for (const auto& [pid, label] : jobs) pids.insert(pids.end(), pid);
    return pids;
}

// Protects the services, pid 1, this process and its ancestors. With self 50, parent 40 and
// grandparent 1, the walk adds 50 and 40, then stops, as pid 1 is already in the set. An empty
// parent map still leaves self protected.
PidSet protectedPids(Pid selfPid, const ParentMap& parents, const PidSet& services) {
    PidSet result = services;
    result.insert(1);
    Pid current = selfPid;
    for (;;) {
        // The walk ends at the first pid already present, which also ends any parent cycle.
        if (!result.insert(current).second || parents.empty()) break;
        auto parent = parents.find(current);
        if (parent == parents.end()) break;
        if (parent->second == 0 || parent->second == 1) break;
        current = parent->second;
    }
    return result;
}

PidSet systemProtectedPids(const ProcessTools& tools, Pid selfPid) {
    return protectedPids(selfPid, processParents(*tools.table),
                         servicePids(tools.services->jobs()));
}

// Returns nullopt on success, otherwise an error number. Protected pids get EPERM before the
// sender is involved; a pid absent from `listed` comes back as ESRCH.
std::optional<int> end(SignalSender& signals, Pid pid, bool force, const PidSet& protectedSet,
                       const StartTimes& listed) {
    if (!isSignallable(pid) || protectedSet.contains(pid)) return EPERM;
    int error = signals.send(pid, listed, force ? ProcessSignal::kill : ProcessSignal::terminate);
    if (error == 0) return std::nullopt;
    return error;
}

std::optional<double> footprintMB(const ProcessFacts& facts, Pid pid) {
    auto bytes = facts.footprintBytes(pid);
    if (!bytes) return std::nullopt;
    // Bytes to MiB: 157286400 bytes give 150.
    return static_cast<double>(*bytes) / 1048576.0;
}

// Keeps order and duplicates while dropping zero and negative pids, which ProcessTable::rows does
// not accept.
std::vector<Pid> askablePids(const std::vector<Pid>& pids) {
    std::vector<Pid> out;
    for (auto pid : pids) {
        if (pid >= 1) out.push_back(pid);
    }
    return out;
}

std::vector<ProcessRow> fetch(ProcessTable& table, const ProcessFacts& facts,
                              const std::vector<Pid>& pids) {
    auto askable = askablePids(pids);
    if (askable.empty()) return {};
    auto rows = table.rows(askable);
    for (auto& row : rows) {
        // The footprint replaces the resident size only where it can be read, so one result may
        // mix both measures.
        if (auto mb = footprintMB(facts, row.pid)) row.rssMB = *mb;
    }
    return rows;
}

ArgumentMap arguments(ProcessTable& table, const std::vector<Pid>& pids) {
    auto askable = askablePids(pids);
    // With nothing left to ask for, the table isn't read at all.
    if (askable.empty()) return {};
    return table.arguments(askable);
}

}  // namespace tarnwick::ProcessTree
