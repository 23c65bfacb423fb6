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
    procfs::FileBuffer buffer;
    // The pids come ascending, so each group's list does too.
    for (const Pid pid : root.pids()) {
        if (!root.read(pid, "cgroup", buffer)) continue;
        std::optional<std::string> group;
        for (const std::string_view path : procfs::serviceTrackingPaths(buffer.text())) {
            if (auto it = wanted.find(std::string(path)); it != wanted.end()) {
                group = *it;
                break;
            }
        }
        if (!group) continue;
        if (const auto stat = root.stat(pid, buffer)) members[*group].push_back({pid, stat->state});
    }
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
