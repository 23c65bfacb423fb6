#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_runner.h"
#include "platform/pid.h"
#include "platform/process_facts.h"
#include "platform/signal_sender.h"
#include "process/process_row.h"

namespace tarnwick {

using ParentMap = std::map<Pid, Pid>;              // pid -> parent pid
using StateMap = std::map<Pid, std::string>;       // pid -> ps stat text ("S", "Ss", "R+", "Z")
using LaunchdJobMap = std::map<Pid, std::string>;  // pid -> launchd label
using ArgumentMap = std::map<Pid, std::string>;    // pid -> full argument string

// The application's own view of the live process table, from /bin/ps and /bin/launchctl.
// Stateless; every call that takes a CommandRunner starts fresh child processes and blocks
// while they run. Where a tool is missing or fails, the result is empty.
namespace ProcessTree {

inline constexpr const char* kPsPath = "/bin/ps";
inline constexpr const char* kLaunchctlPath = "/bin/launchctl";

// Standard output of the tool when it started, exited 0 and printed valid UTF-8; else nullopt.
std::optional<std::string> run(CommandRunner& runner, const std::string& path,
                               const std::vector<std::string>& arguments);

// pid -> parent pid of every process ("ps -Ao pid=,ppid=").
ParentMap processParents(CommandRunner& runner);
ParentMap parseParents(std::string_view text);

// pid -> state of every process ("ps -Ao pid=,stat="); a state starting with "Z" is a zombie.
StateMap processStates(CommandRunner& runner);
StateMap parseStates(std::string_view text);
// Whether `pid` is listed in `states` with a state other than a zombie's.
bool isAlive(const StateMap& states, Pid pid);

// pid -> label of every running launchd job ("launchctl list").
LaunchdJobMap launchdJobs(CommandRunner& runner);
LaunchdJobMap parseLaunchdJobs(std::string_view text);

// The pids of running launchd jobs that are not application instances ("application." labels).
PidSet launchdPids(CommandRunner& runner);
PidSet launchdPidsOf(const LaunchdJobMap& jobs);

// Pids that must never be signalled: 1, the given launchd pids, and `selfPid` with its
// ancestors up to (not including) pid 1.
PidSet protectedPids(Pid selfPid, const ParentMap& parents, const PidSet& launchd);
// protectedPids for `selfPid`, the live parent map and the live launchd pids.
PidSet systemProtectedPids(CommandRunner& runner, Pid selfPid);

// Sends SIGTERM (SIGKILL with `force`) to `pid` if it is still the process `listed` recorded.
// nullopt on success; 1 (EPERM) without signalling for pids below 2 and protected pids; ESRCH
// without signalling when that process is gone or was never listed; else the system error number.
std::optional<int> end(SignalSender& signals, Pid pid, bool force, const PidSet& protectedPids,
                       const StartTimes& listed);

// The physical footprint of `pid` in MiB; nullopt when it cannot be read.
std::optional<double> footprintMB(const ProcessFacts& facts, Pid pid);

// Rows for the given pids, with the footprint in place of the resident size where readable.
// An empty list starts nothing. Negative pids are left out of the request: one of them would
// make ps reject the whole list.
std::vector<ProcessRow> fetch(CommandRunner& runner, const ProcessFacts& facts,
                              const std::vector<Pid>& pids);
// Rows of "ps -o pid=,ppid=,rss=,%cpu=,etime=,comm=" output; lines that do not qualify are dropped.
std::vector<ProcessRow> parse(std::string_view text);

// pid -> full command line of the given pids ("ps -ww -o pid=,args=").
ArgumentMap arguments(CommandRunner& runner, const std::vector<Pid>& pids);
ArgumentMap parseArguments(std::string_view text);

// The browser renderer processes (not extension processes) with the most memory, at most `limit`.
std::vector<ProcessRow> heaviestTabs(const std::vector<ProcessRow>& rows,
                                     const ArgumentMap& arguments, const PidSet& skipping,
                                     std::size_t limit);

// The rows as an indented tree: heaviest first among siblings, every row exactly once (rows
// caught in a parent cycle come last, as roots).
std::vector<TreeEntry> ordered(const std::vector<ProcessRow>& rows);

}  // namespace ProcessTree
}  // namespace tarnwick
