#pragma once

// The memory figures macOS hands back, turned into bytes: the vm.swapusage structure and the
// host VM statistics' page counts.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnwick {

struct SwapBytes {
    std::uint64_t total = 0;
    std::uint64_t used = 0;
    friend bool operator==(const SwapBytes&, const SwapBytes&) = default;
};

// struct xsw_usage as vm.swapusage returns it, host byte order:
//   u64 xsu_total, u64 xsu_avail, u64 xsu_used, u32 xsu_pagesize, u32 xsu_encrypted.
// Used is total - available (never below 0). Nothing when the buffer cannot hold the three sizes.
std::optional<SwapBytes> decode_xsw_usage(std::string_view bytes);

// The page counts of host_statistics64(HOST_VM_INFO64) that make up memory in use.
struct VmPageCounts {
    std::uint64_t active = 0;
    std::uint64_t wired = 0;
    std::uint64_t compressor = 0;  // pages occupied by the compressor
    std::uint64_t speculative = 0;
};

// pages × page size, saturating at the largest 64-bit value.
std::uint64_t pages_to_bytes(std::uint64_t pages, std::uint64_t page_bytes);

// Memory in use: (active + wired + compressor + speculative) pages in bytes, saturating.
std::uint64_t used_memory_bytes(const VmPageCounts& pages, std::uint64_t page_bytes);

}  // namespace tarnwick
