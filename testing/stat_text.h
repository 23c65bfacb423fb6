#pragma once

// The text of /proc/PID/stat as the kernel writes it (all 52 fields), for /proc-shaped fixture
// trees: the fields the product reads are chosen, the others hold ordinary values.

#include <cstdint>
#include <string>

namespace tarnwick::testing {

struct StatFields {
    std::int32_t pid = 0;
    std::string comm;
    char state = 'S';
    std::int32_t ppid = 1;
    std::uint64_t utimeTicks = 0;
    std::uint64_t stimeTicks = 0;
    std::uint64_t startTicks = 0;
    std::int64_t rssPages = 0;
};

inline std::string statText(const StatFields& f) {
    const auto n = [](auto value) { return std::to_string(value); };
    return n(f.pid) + " (" + f.comm + ") " + std::string(1, f.state) + " " + n(f.ppid) + " " +
           n(f.pid) + " " + n(f.pid) + " 0 -1 4194560 500 0 0 0 " + n(f.utimeTicks) + " " +
           n(f.stimeTicks) + " 0 0 20 0 1 0 " + n(f.startTicks) + " 12345678 " + n(f.rssPages) +
           " 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 1 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
}

}  // namespace tarnwick::testing
