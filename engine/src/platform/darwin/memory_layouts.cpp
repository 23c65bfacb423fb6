/*
 * Converts raw swap and page figures into byte counts, clamping where plain unsigned arithmetic
 * would wrap.
 */
#include "platform/darwin/memory_layouts.h"

#include <cstring>
#include <limits>

namespace tarnwick {

namespace {

constexpr std::uint64_t k_layout_u64_max = std::numeric_limits<std::uint64_t>::max();

// Copying with memcpy avoids an unaligned read; the caller must have checked that eight bytes
// follow the offset.
std::uint64_t xsw_u64_at(std::string_view bytes, std::size_t offset) {
    std::uint64_t v = 0;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

std::uint64_t add_pages_saturating(std::uint64_t a, std::uint64_t b) {
    // Comparing against the room left detects overflow before the addition happens.
    return a > k_layout_u64_max - b ? k_layout_u64_max : a + b;
}

}  // namespace

std::optional<SwapBytes> decode_xsw_usage(std::string_view bytes) {
    if (bytes.size() < 3 * sizeof(std::uint64_t)) return std::nullopt;
    const std::uint64_t total = xsw_u64_at(bytes, 0);
    const std::uint64_t avail = xsw_u64_at(bytes, 8);
    // Guards the unsigned subtraction: more available than total gives 0 used, not a huge number.
    return SwapBytes{total, avail > total ? 0 : total - avail};
}

std::uint64_t pages_to_bytes(std::uint64_t pages, std::uint64_t page_bytes) {
    // With 4096-byte pages the quotient is 2^52 - 1, so 2^52 pages saturate. The zero test keeps
    // the division defined.
    if (page_bytes != 0 && pages > k_layout_u64_max / page_bytes) return k_layout_u64_max;
    return pages * page_bytes;
}

std::uint64_t used_memory_bytes(const VmPageCounts& pages, std::uint64_t page_bytes) {
    std::uint64_t total = add_pages_saturating(pages.active, pages.wired);
    total = add_pages_saturating(total, pages.compressor);
    total = add_pages_saturating(total, pages.speculative);
    return pages_to_bytes(total, page_bytes);
}

}  // namespace tarnwick
