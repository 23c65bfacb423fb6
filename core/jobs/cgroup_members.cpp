/*
 * Reads process facts from the /proc files: which processes belong to the wanted cgroups, what
 * state one process is in, and whether the table opens at all. Each function opens the root anew
 * and keeps nothing between calls.
 */
#include "jobs/cgroup_members.h"

#include <string_view>

#include "pellmark/cgroup_lines.h"
#include "pellmark/proc_files.h"

namespace tarnwick {

std::map<std::string, std::vector<CgroupProcess>> readCgroupMembers(
    const std::string& procRoot, const std::set<std::string>& wanted) {
    std::map<std::string, std::vector<CgroupProcess>> members;
    if (wanted.empty()) return members;
    const procfs::ProcRoot root(procRoot);
    procfs::FileBuffer cgroup;
    procfs::FileBuffer stat;
    // The pids come ascending, so each group's list does too.
    root.eachFile("cgroup", cgroup, [&](Pid pid, std::string_view text) {
        for (const std::string_view path : procfs::serviceTrackingPaths(text)) {
            const auto group = wanted.find(std::string(path));
            if (group == wanted.end()) continue;
            // A process that ended after its cgroup file was read has no stat left and is skipped.
            if (const auto parsed = root.stat(pid, stat)) {
                members[*group].push_back({pid, parsed->state});
            }
            // Leaves the callback for this pid, so a process is listed under its first matching
            // path only.
            return;
        }
    });
    return members;
}

std::optional<char> readProcessState(const std::string& procRoot, Pid pid) {
    const auto stat = procfs::ProcRoot(procRoot).stat(pid);
    if (!stat) return std::nullopt;
    return stat->state;
}

bool processTableReadable(const std::string& procRoot) {
    return procfs::ProcRoot(procRoot).isOpen();
}

}  // namespace tarnwick
