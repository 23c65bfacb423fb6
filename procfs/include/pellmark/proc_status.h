#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnwick::procfs {

// The footprint of a process from the text of /proc/PID/status: RssAnon + VmSwap in bytes (VmSwap
// 0 when absent), the private memory the process would give back if it ended, like the macOS
// physical footprint (anonymous and compressed memory). nullopt without an RssAnon line (kernel
// threads, zombies) or when its value is not "<number> kB".
std::optional<std::uint64_t> footprintFromStatus(std::string_view statusText);

}  // namespace tarnwick::procfs
