#pragma once

// A control group with a small memory limit, for tests where the kernel must end a process for
// want of memory without the machine running short: cgroup v2's memory.max where the memory
// controller is on a unified hierarchy, else v1's memory.limit_in_bytes (and the memory+swap
// limit where there is one). Only root can make one; elsewhere nothing is made and whyNot() says
// why, for the test's skip message. Members left when the object goes are moved back to the
// root, and the folder is removed.

#include <cstdint>
#include <string>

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
    // "v2" or "v1".
    const std::string& version() const { return version_; }
    // The cgroup's folder (empty when none was made).
    const std::string& folder() const { return folder_; }
    // Moves `pid` in; false when the kernel refused.
    bool add(std::int32_t pid) const;

private:
    std::string root_;
    std::string folder_;
    std::string version_;
    std::string whyNot_;
};

// Real memory pressure for as long as the object lives: readers of a file larger than a small
// memory cgroup's limit, so that every page they read waits on reclaim. The kernel counts that
// wait in /proc/pressure/memory (and the cgroup's own pressure file on the unified hierarchy).
class MemoryPressure {
public:
    MemoryPressure();
    ~MemoryPressure();
    MemoryPressure(const MemoryPressure&) = delete;
    MemoryPressure& operator=(const MemoryPressure&) = delete;

    // Makes the pressure start; false (with whyNot()) when it cannot: not root, no memory
    // controller, no disk space.
    bool start();
    const std::string& whyNot() const { return whyNot_; }

private:
    MemoryCgroup cgroup_;
    HelperProcesses readers_;
    std::string whyNot_;
};

}  // namespace tarnwick::testing
