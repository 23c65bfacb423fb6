#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::procfs {

// The fields of /proc/PID/stat the product reads, numbered as in proc(5).
struct ProcStat {
    std::int32_t pid = 0;          // (1)
    std::string comm;              // (2) the kernel's short name, at most 15 bytes, raw bytes
    char state = '?';              // (3) R, S, D, Z, T, t, X, I, ...; 'Z' is a zombie
    std::int32_t ppid = 0;         // (4) 0 for pid 1 and kthreadd
    std::uint64_t cpuTicks = 0;    // (14) utime + (15) stime, in clock ticks
    std::uint64_t startTicks = 0;  // (22) when the process started, in clock ticks since boot
    std::uint64_t rssPages = 0;    // (24) resident set size in pages; 0 when the kernel prints
                                   // something else
    friend bool operator==(const ProcStat&, const ProcStat&) = default;
};

// Parses the text of /proc/PID/stat: "pid (comm) state ppid ...". The name may itself hold
// spaces and parentheses, so the fields are counted from the last ')'. nullopt when the text
// ends before field 24 or a field read here is not what proc(5) says it is.
std::optional<ProcStat> parseStat(std::string_view text);

// A zombie ('Z') or a dead task ('X'): listed, but no longer running anything.
inline bool isFinished(char state) { return state == 'Z' || state == 'X'; }

}  // namespace tarnwick::procfs
