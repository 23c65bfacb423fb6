#pragma once

// A control group's own memory figures on the unified (v2) hierarchy: how long its tasks waited
// on memory (memory.pressure) and how often the kernel ended one of them at its limit
// (memory.events). A cgroup v1 machine has neither file, and then nothing is reported.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::procfs {

// The unified hierarchy's path of a /proc/PID/cgroup text: the "0::/path" line; nullopt without.
std::optional<std::string_view> unifiedCgroupPath(std::string_view cgroupText);

// "some avg10=12.34 …" of a pressure file: the share (percent) of the last ten seconds in which
// at least one task waited on memory; nullopt without such a line.
std::optional<double> parseSomeAvg10(std::string_view pressureText);

// "oom_kill N" of a memory.events file; nullopt without such a line.
std::optional<std::uint64_t> parseEventsOomKill(std::string_view eventsText);

// Where the unified hierarchy with the memory controller is mounted under `sysFsCgroup`
// ("/sys/fs/cgroup" itself on a pure v2 system, its "unified" folder on a hybrid one when the
// memory controller is there); nullopt when the memory controller is not on a unified hierarchy.
std::optional<std::string> unifiedMemoryRoot(const std::string& sysFsCgroup);

// A cgroup's memory figures, read from `<root><path>/memory.pressure` and `memory.events`.
struct CgroupMemory {
    std::optional<double> someAvg10;
    std::optional<std::uint64_t> oomKills;
};
CgroupMemory readCgroupMemory(const std::string& root, std::string_view path);

}  // namespace tarnwick::procfs
