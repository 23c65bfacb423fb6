#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_runner.h"
#include "platform/pid.h"
#include "process/process_row.h"

namespace tarnwick {

using ParentMap = std::map<Pid, Pid>;            // pid -> parent pid
using StateMap = std::map<Pid, std::string>;     // pid -> state text ("S", "Ss", "R+", "Z")
using ArgumentMap = std::map<Pid, std::string>;  // pid -> full argument string

// One process as a single read of the table found it: its parent and, where that same read tells
// it, when it started. The two belong to the same process even if it ends and its pid is taken
// by another one a moment later.
struct ListedProcess {
    Pid parent = 0;
    std::optional<StartTime> start;  // nullopt where the table does not give it with the parent
    friend bool operator==(const ListedProcess&, const ListedProcess&) = default;
};
using ProcessListing = std::map<Pid, ListedProcess>;

// The live process table: every process with its parent and state, and rows and command lines
// of chosen processes. Blocks while it reads; every answer is empty (or leaves a process out)
// where the table, or that process, cannot be read: processes come and go while it is read.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;

    // Every process with its parent, and its start time where the same read gives it.
    virtual ProcessListing listing() = 0;
    // pid -> state of every process; a state beginning with "Z" is a zombie.
    virtual StateMap states() = 0;
    // The rows of `pids` (each 1 or above), resident size in `rssMB`; unreadable pids are left
    // out.
    virtual std::vector<ProcessRow> rows(const std::vector<Pid>& pids) = 0;
    // pid -> full command line, arguments joined by spaces, of those of `pids` that can be read.
    virtual ArgumentMap arguments(const std::vector<Pid>& pids) = 0;
};

// The process table of this operating system. Where it is read through tools (ps on macOS) they
// are started through `commands`; the Linux table reads /proc and starts nothing.
std::unique_ptr<ProcessTable> makeProcessTable(std::shared_ptr<CommandRunner> commands);

}  // namespace tarnwick
