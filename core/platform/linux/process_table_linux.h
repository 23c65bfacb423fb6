#pragma once

#include <string>

#include "platform/process_table.h"
#include "platform/service_processes.h"

namespace tarnwick {

// The process table read straight from the proc file system (no ps), rooted at `procRoot` so
// tests can serve a small fixture tree. Each answer is one pass over the table:
//   listing     parent and start time from the same read of PROC/PID/stat
//   states      the state letter of PROC/PID/stat ("S", "R", "Z", ...)
//   rows        PROC/PID/stat as ps shows it: resident pages as MiB, CPU time over the time
//               since the process started (PROC/uptime) as %cpu, that time as ps's etime text,
//               the kernel's short name as the command and the name
//   arguments   PROC/PID/cmdline with its NUL separators as spaces; "[name]" where it is empty
//               (kernel threads, zombies), as ps shows those
class LinuxProcessTable final : public ProcessTable {
public:
    explicit LinuxProcessTable(std::string procRoot = "/proc");

    ProcessListing listing() override;
    StateMap states() override;
    std::vector<ProcessRow> rows(const std::vector<Pid>& pids) override;
    ArgumentMap arguments(const std::vector<Pid>& pids) override;

private:
    std::string procRoot_;
};

// The service manager's own processes, judged from PROC/PID/cgroup of every process by the rule
// shared with the engine (pellmark/cgroup_lines.h): a ".service" unit or "init.scope" on a
// hierarchy systemd tracks processes by; the unit's name is the label. systemd may restart a
// unit whose process was killed, so booting out is no way to end one here.
class CgroupServices final : public ServiceProcesses {
public:
    explicit CgroupServices(std::string procRoot = "/proc");

    ServiceJobMap jobs() override;
    bool bootoutEndsJobs() const override { return false; }

private:
    std::string procRoot_;
};

// The text of a cmdline file as ps's args column shows it: the arguments joined by spaces, or
// "[comm]" when there are none.
std::string argumentsText(std::string_view cmdline, std::string_view comm);

}  // namespace tarnwick
