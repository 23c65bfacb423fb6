#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace tarnwick {

// Process ids are signed 32-bit integers on every system the product runs on.
using Pid = std::int32_t;
using PidSet = std::set<Pid>;

// When a process started, in the kernel's clock ticks since boot. With the pid it names one
// process: a pid is reused, a pid with its start time is not.
using StartTime = std::uint64_t;
using StartTimes = std::map<Pid, StartTime>;

// Signals never go below this pid: 0 would address the caller's own process group, negative
// numbers whole process groups (-1: every process the user may signal), and 1 is init/launchd.
inline constexpr Pid kFirstSignallablePid = 2;

inline bool isSignallable(Pid pid) { return pid >= kFirstSignallablePid; }

// A pid from an untrusted number (a JSON value, a notification's user info). A number that does
// not fit in 32 bits is no pid at all: it is dropped, never wrapped (2^32 + 1 must not become 1).
inline std::optional<Pid> pidFromNumber(std::int64_t number) {
    if (number < std::numeric_limits<Pid>::min() || number > std::numeric_limits<Pid>::max()) {
        return std::nullopt;
    }
    return static_cast<Pid>(number);
}

// The numbers that are pids, in order; duplicates, zero and negatives stay (every operation
// that signals refuses them itself), numbers beyond 32 bits are dropped.
inline std::vector<Pid> pidsFromNumbers(std::span<const std::int64_t> numbers) {
    std::vector<Pid> pids;
    pids.reserve(numbers.size());
    for (auto n : numbers) {
        if (auto pid = pidFromNumber(n)) pids.push_back(*pid);
    }
    return pids;
}

}  // namespace tarnwick
