#include "process/process_tree.h"

#include <string>

#include "common/utf8.h"

namespace tarnwick::ProcessTree {
namespace {

std::string joinPids(const std::vector<Pid>& pids) {
    std::string joined;
    for (auto pid : pids) {
        if (!joined.empty()) joined += ',';
        joined += std::to_string(pid);
    }
    return joined;
}

// The pids ps can be asked about: it refuses the whole request over one pid below 1.
std::vector<Pid> askablePids(const std::vector<Pid>& pids) {
    std::vector<Pid> out;
    for (auto pid : pids) {
        if (pid >= 1) out.push_back(pid);
    }
    return out;
}

// Output of a tool that exited 0, decoded leniently (invalid sequences replaced).
std::optional<std::string> runLenient(CommandRunner& runner, const std::string& path,
                                      const std::vector<std::string>& arguments) {
    auto result = runner.run(path, arguments);
    if (!result.started || result.exitStatus != 0) return std::nullopt;
    return replacingInvalidUtf8(result.output);
}

}  // namespace

std::optional<std::string> run(CommandRunner& runner, const std::string& path,
                               const std::vector<std::string>& arguments) {
    auto result = runner.run(path, arguments);
    if (!result.started || result.exitStatus != 0 || !isValidUtf8(result.output))
        return std::nullopt;
    return std::move(result.output);
}

ParentMap processParents(CommandRunner& runner) {
    auto text = run(runner, kPsPath, {"-Ao", "pid=,ppid="});
    return text ? parseParents(*text) : ParentMap{};
}

StateMap processStates(CommandRunner& runner) {
    auto text = run(runner, kPsPath, {"-Ao", "pid=,stat="});
    return text ? parseStates(*text) : StateMap{};
}

bool isAlive(const StateMap& states, Pid pid) {
    auto it = states.find(pid);
    return it != states.end() && !it->second.starts_with('Z');
}

LaunchdJobMap launchdJobs(CommandRunner& runner) {
    auto text = run(runner, kLaunchctlPath, {"list"});
    return text ? parseLaunchdJobs(*text) : LaunchdJobMap{};
}

PidSet launchdPidsOf(const LaunchdJobMap& jobs) {
    PidSet pids;
    for (const auto& [pid, label] : jobs) {
        if (!label.starts_with("application.")) pids.insert(pid);
    }
    return pids;
}

PidSet launchdPids(CommandRunner& runner) { return launchdPidsOf(launchdJobs(runner)); }

PidSet protectedPids(Pid selfPid, const ParentMap& parents, const PidSet& launchd) {
    PidSet result = launchd;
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

PidSet systemProtectedPids(CommandRunner& runner, Pid selfPid) {
    return protectedPids(selfPid, processParents(runner), launchdPids(runner));
}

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
    return static_cast<double>(*bytes) / 1048576.0;
}

std::vector<ProcessRow> fetch(CommandRunner& runner, const ProcessFacts& facts,
                              const std::vector<Pid>& pids) {
    auto askable = askablePids(pids);
    if (askable.empty()) return {};
    auto text = runLenient(runner, kPsPath,
                           {"-o", "pid=,ppid=,rss=,%cpu=,etime=,comm=", "-p", joinPids(askable)});
    if (!text) return {};
    auto rows = parse(*text);
    for (auto& row : rows) {
        if (auto mb = footprintMB(facts, row.pid)) row.rssMB = *mb;
    }
    return rows;
}

ArgumentMap arguments(CommandRunner& runner, const std::vector<Pid>& pids) {
    auto askable = askablePids(pids);
    if (askable.empty()) return {};
    auto text = runLenient(runner, kPsPath, {"-ww", "-o", "pid=,args=", "-p", joinPids(askable)});
    return text ? parseArguments(*text) : ArgumentMap{};
}

}  // namespace tarnwick::ProcessTree
