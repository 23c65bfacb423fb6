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
#include "platform/process_table.h"
#include "platform/service_processes.h"
#include "platform/signal_sender.h"
#include "process/process_row.h"
#include "process/process_tools.h"

namespace tarnwick {

using LaunchdJobMap = ServiceJobMap;  // pid -> launchd label

// The application's own view of the live process table, through the process table and the
// service processes of this system (/proc on Linux; ps and launchctl on macOS), and the parsers
// of the macOS tools' text. Stateless; every call that reads the table blocks while it reads.
// Where the table or a tool cannot be read, the result is empty.
namespace ProcessTree {

inline constexpr const char* kPsPath = "/bin/ps";
inline constexpr const char* kLaunchctlPath = "/bin/launchctl";

// Standard output of the tool when it started, exited 0 and printed valid UTF-8; else nullopt.
std::optional<std::string> run(CommandRunner& runner, const std::string& path,
                               const std::vector<std::string>& arguments);
// The same, decoded leniently: invalid sequences replaced.
std::optional<std::string> runLenient(CommandRunner& runner, const std::string& path,
                                      const std::vector<std::string>& arguments);

// pid -> parent pid of every process.
ParentMap processParents(ProcessTable& table);
ParentMap parentsOf(const ProcessListing& listing);
// Lines of "ps -Ao pid=,ppid=".
ParentMap parseParents(std::string_view text);

// pid -> state of every process; a state starting with "Z" is a zombie.
StateMap processStates(ProcessTable& table);
// Lines of "ps -Ao pid=,stat=".
StateMap parseStates(std::string_view text);
// Whether `pid` is listed in `states` with a state other than a zombie's.
bool isAlive(const StateMap& states, Pid pid);

// pid -> label of every running launchd job ("launchctl list"), application instances included.
LaunchdJobMap launchdJobs(CommandRunner& runner);
LaunchdJobMap parseLaunchdJobs(std::string_view text);
// The jobs that are not application instances ("application." labels).
LaunchdJobMap launchdServiceJobs(const LaunchdJobMap& jobs);

// The pids the service manager runs as its own jobs (ServiceProcesses::jobs).
PidSet servicePids(const ServiceJobMap& jobs);

// Pids that must never be signalled: 1, the given service pids, and `selfPid` with its
// ancestors up to (not including) pid 1.
PidSet protectedPids(Pid selfPid, const ParentMap& parents, const PidSet& services);
// protectedPids for `selfPid`, the live parent map and the service manager's live processes.
PidSet systemProtectedPids(const ProcessTools& tools, Pid selfPid);

// Sends SIGTERM (SIGKILL with `force`) to `pid` if it is still the process `listed` recorded.
// nullopt on success; 1 (EPERM) without signalling for pids below 2 and protected pids; ESRCH
// without signalling when that process is gone or was never listed; else the system error number.
std::optional<int> end(SignalSender& signals, Pid pid, bool force, const PidSet& protectedPids,
                       const StartTimes& listed);

// The physical footprint of `pid` in MiB; nullopt when it cannot be read.
std::optional<double> footprintMB(const ProcessFacts& facts, Pid pid);

// Rows for the given pids, with the footprint in place of the resident size where readable.
// An empty list reads nothing. Pids below 1 are left out of the request (one of them would make
// ps reject the whole list).
std::vector<ProcessRow> fetch(ProcessTable& table, const ProcessFacts& facts,
                              const std::vector<Pid>& pids);
// Rows of "ps -o pid=,ppid=,rss=,%cpu=,etime=,comm=" output; lines that do not qualify are dropped.
std::vector<ProcessRow> parse(std::string_view text);

// pid -> full command line of the given pids (pids below 1 are left out).
ArgumentMap arguments(ProcessTable& table, const std::vector<Pid>& pids);
// Lines of "ps -ww -o pid=,args=".
ArgumentMap parseArguments(std::string_view text);

// The pids that can be asked about: 1 and above, in the order given.
std::vector<Pid> askablePids(const std::vector<Pid>& pids);

// The browser renderer processes (not extension processes) with the most memory, at most `limit`.
std::vector<ProcessRow> heaviestTabs(const std::vector<ProcessRow>& rows,
                                     const ArgumentMap& arguments, const PidSet& skipping,
                                     std::size_t limit);

// The rows as an indented tree: heaviest first among siblings, every row exactly once (rows
// caught in a parent cycle come last, as roots).
std::vector<TreeEntry> ordered(const std::vector<ProcessRow>& rows);

}  // namespace ProcessTree
}  // namespace tarnwick
