#pragma once

// Parsers of the macOS memory tools' output ("memory_pressure", "vm_stat", "sysctl -n"). Pure
// functions of the text, tested on every OS; the macOS probe reads its figures through them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnwick {

// The first line "System-wide memory free percentage: N%" with N a valid 8-bit number.
std::optional<std::uint8_t> parse_memory_pressure_free_pct(std::string_view output);

// Bytes held by the compressor: the page size from the first line ("page size of N bytes") times
// the "Pages occupied by compressor:" count, saturating.
std::optional<std::uint64_t> parse_vm_stat_compressed_bytes(std::string_view output);

// The same in MiB (bytes shifted right by 20 bits).
std::optional<std::uint64_t> parse_vm_stat_compressed_mb(std::string_view output);

// A single number printed by "sysctl -n", surrounding white space ignored.
std::optional<std::uint64_t> parse_sysctl_u64(std::string_view output);
std::optional<std::uint8_t> parse_sysctl_u8(std::string_view output);

}  // namespace tarnwick
