/*
 * Makes one cgroup folder per mounted tracking hierarchy, moves processes in by writing to
 * cgroup.procs, and takes the folders down again. The constructor records just the folders it
 * managed to make, each with its mount point. Lookups, additions and the destructor all work from
 * that list.
 */
#include "testing/unit_cgroup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "testing/eventually.h"

namespace tarnwick::testing {
namespace {

// The mount points of the hierarchies the service manager tracks processes by, where present: a
// v1 hierarchy has cgroup.procs but no cgroup.controllers, the unified one has both.
std::vector<std::pair<CgroupHierarchy, std::string>> trackingRoots() {
    namespace fs = std::filesystem;
    // With an error code, exists() answers false for a path it cannot examine instead of throwing.
    std::error_code ec;
    std::vector<std::pair<CgroupHierarchy, std::string>> roots;
    if (fs::exists("/sys/fs/cgroup/systemd/cgroup.procs", ec) &&
        !fs::exists("/sys/fs/cgroup/systemd/cgroup.controllers", ec)) {
        roots.emplace_back(CgroupHierarchy::nameSystemd, "/sys/fs/cgroup/systemd");
    }
    // The two places are alternatives, so the list holds at most one unified root and two entries
    // in all; hybrid() relies on that when it compares the count with 2.
    if (fs::exists("/sys/fs/cgroup/unified/cgroup.controllers", ec)) {
        roots.emplace_back(CgroupHierarchy::unified, "/sys/fs/cgroup/unified");
    } else if (fs::exists("/sys/fs/cgroup/cgroup.controllers", ec)) {
        roots.emplace_back(CgroupHierarchy::unified, "/sys/fs/cgroup");
    }
    return roots;
}

bool writePid(const std::string& procsFile, std::int32_t pid) {
    std::ofstream procs(procsFile);
    procs << pid << "\n";
    // The kernel refuses a pid when the write reaches it, so without the flush the stream would
    // still look good here.
    procs.flush();
    return static_cast<bool>(procs);
}

}  // namespace

UnitCgroup::UnitCgroup(const std::string& unit)
    : relative_("/pellmark-test-" + std::to_string(::getpid()) + "-" + unit) {
    const auto roots = trackingRoots();
    if (roots.empty()) {
        whyNot_ = "no cgroup hierarchy of the service manager is mounted here";
        return;
    }
    for (const auto& [hierarchy, root] : roots) {
        const std::string folder = root + relative_;
        if (::mkdir(folder.c_str(), 0755) == 0) {
            folders_.push_back({hierarchy, root});
        } else if (whyNot_.empty()) {
            whyNot_ = "cannot make " + folder + ": " + std::strerror(errno) +
                      " (cgroups are made by root only)";
        }
    }
    // One folder is enough: a reason left by the other hierarchy is dropped.
    if (made()) whyNot_.clear();
}

UnitCgroup::~UnitCgroup() {
    for (const Folder& f : folders_) {
        const std::string folder = f.root + relative_;
        // A folder with processes in it cannot be removed: members left over go back to the
        // root, and a process still exiting is waited for.
        eventually(
            [&] {
                std::ifstream procs(folder + "/cgroup.procs");
                for (std::string pid; std::getline(procs, pid);) {
                    // A new stream for each pid gives each its own write, as cgroup.procs takes
                    // one pid at a time, and one refusal does not stop the rest.
                    std::ofstream(f.root + "/cgroup.procs") << pid << "\n";
                }
                return ::rmdir(folder.c_str()) == 0 || errno == ENOENT;
            },
            std::chrono::seconds(5), std::chrono::milliseconds(10));
    }
}

bool UnitCgroup::in(CgroupHierarchy hierarchy) const {
    for (const Folder& f : folders_) {
        if (f.hierarchy == hierarchy) return true;
    }
    return false;
}

std::string UnitCgroup::folder(CgroupHierarchy hierarchy) const {
    for (const Folder& f : folders_) {
        if (f.hierarchy == hierarchy) return f.root + relative_;
    }
    return {};
}

bool UnitCgroup::add(std::int32_t pid) const {
    bool ok = true;
    // writePid stands left of && so that the remaining hierarchies are still tried after one has
    // refused.
    for (const Folder& f : folders_) ok = writePid(f.root + relative_ + "/cgroup.procs", pid) && ok;
    return ok;
}

}  // namespace tarnwick::testing
