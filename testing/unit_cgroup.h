#pragma once

// A control group named like a service manager's unit ("/pellmark-test-<pid>-worker.service"),
// for tests about how processes in units are found and protected. It is made in each hierarchy
// the service manager tracks processes by that this machine has mounted and lets us write:
// systemd's own "name=systemd" hierarchy (v1 and hybrid systems) and the unified hierarchy
// (beside it on a hybrid system, or /sys/fs/cgroup itself on a pure v2 one). Only root can make
// one; elsewhere nothing is made and whyNot() says why, for the test's skip message. Processes
// still in it are moved back to the hierarchy's root when the object goes, and the folders are
// removed.

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::testing {

enum class CgroupHierarchy { nameSystemd, unified };

class UnitCgroup {
public:
    // `unit` ends the folder's name, e.g. "worker.service" or "app-test-1.scope".
    explicit UnitCgroup(const std::string& unit);
    ~UnitCgroup();
    UnitCgroup(const UnitCgroup&) = delete;
    UnitCgroup& operator=(const UnitCgroup&) = delete;

    // Whether the cgroup was made in at least one hierarchy.
    bool made() const { return !folders_.empty(); }
    // Whether it was made in `hierarchy`.
    bool in(CgroupHierarchy hierarchy) const;
    // Made in both (a hybrid system, where the service manager keeps the two in step).
    bool hybrid() const { return folders_.size() == 2; }
    // Why nothing was made (empty once made).
    const std::string& whyNot() const { return whyNot_; }
    // The cgroup's path inside a hierarchy ("/pellmark-test-4242-worker.service"), as
    // /proc/PID/cgroup shows it.
    const std::string& path() const { return relative_; }
    // The folder of the cgroup in `hierarchy` (empty when it was not made there).
    std::string folder(CgroupHierarchy hierarchy) const;

    // Moves `pid` into the cgroup in every hierarchy it was made in; false when one refused.
    bool add(std::int32_t pid) const;

private:
    struct Folder {
        CgroupHierarchy hierarchy;
        std::string root;  // the hierarchy's mount point
    };

    std::string relative_;
    std::vector<Folder> folders_;
    std::string whyNot_;
};

}  // namespace tarnwick::testing
