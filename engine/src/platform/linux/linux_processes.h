#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tarnwick {

// RssAnon from /proc/PID/statm (resident - shared pages) in bytes.
std::optional<std::uint64_t> parse_statm_anon(std::string_view text, std::uint64_t page_bytes);

// The argument vector of /proc/PID/cmdline. A process that rewrote its argument area into one
// string (Chromium-family helpers and other setproctitle users) is split at spaces.
std::vector<std::string> split_cmdline(std::string_view text);
void split_cmdline(std::string_view text, std::vector<std::string>& argv);  // reuses argv's storage

// The kernel's short name, widened to the last component of argv[0] when it is a truncation of
// that; `exe` is that last component, else the short name.
std::string widened_name(const std::string& comm, const std::vector<std::string>& argv);
std::string exe_name(const std::string& comm, const std::vector<std::string>& argv);

// Lists the processes under `proc_root` (normally "/proc") in pid order. The footprint comes
// from status (RssAnon + VmSwap) while swap is in use, else from the cheaper statm. An adopted
// process is a launchd job when the service manager runs it as one of its own (a ".service"
// unit or an "init.scope", the shared rule of pellmark/cgroup_lines.h).
void read_linux_processes(const std::string& proc_root, const ProcessVisitor& visit);

}  // namespace tarnwick
