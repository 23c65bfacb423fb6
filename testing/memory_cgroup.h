#pragma once

// A control group with a small memory limit, for tests that need real memory pressure or real
// out-of-memory kills: made in the memory controller's v1 hierarchy (/sys/fs/cgroup/memory) or
// in the unified one (memory.max), whichever this machine mounts with the memory controller.
// Only root can make one; elsewhere nothing is made and whyNot() says why, for the test's skip
// message. Processes still in it go back to the hierarchy's root when the object goes.

#include <cstdint>
#include <string>
#include <vector>

#include "testing/helper_processes.h"

namespace tarnwick::testing {

class MemoryCgroup {
public:
    explicit MemoryCgroup(std::uint64_t limitBytes);
    ~MemoryCgroup();
    MemoryCgroup(const MemoryCgroup&) = delete;
    MemoryCgroup& operator=(const MemoryCgroup&) = delete;

    bool made() const { return !folder_.empty(); }
    const std::string& whyNot() const { return whyNot_; }
    const std::string& folder() const { return folder_; }
    // Moves `pid` into the cgroup; false when the kernel refused.
    bool add(std::int32_t pid) const;

private:
    std::string root_;
    std::string folder_;
    std::string whyNot_;
};

// Real memory pressure for as long as the object lives: readers of a file larger than a small
// memory cgroup's limit, so that every page they read waits on reclaim. The kernel counts that
// wait in /proc/pressure/memory (and the cgroup's own pressure file on the unified hierarchy).
// whyNot() says why none could be made (not root, no memory controller, no disk space).
class MemoryPressure {
public:
    MemoryPressure();
    ~MemoryPressure();
    MemoryPressure(const MemoryPressure&) = delete;
    MemoryPressure& operator=(const MemoryPressure&) = delete;

    // Makes the pressure start; false (with whyNot()) when it cannot.
    bool start();
    const std::string& whyNot() const { return whyNot_; }

private:
    MemoryCgroup cgroup_;
    HelperProcesses readers_;
    std::string whyNot_;
};

}  // namespace tarnwick::testing
