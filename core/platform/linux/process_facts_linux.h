#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/process_facts.h"

namespace tarnwick {

// Process facts from the proc file system, rooted at `procRoot` so tests can serve a small
// fixture tree:
//   executable path    readlink PROC/PID/exe
//   argument vector    PROC/PID/cmdline, split at NUL bytes
//   working directory  readlink PROC/PID/cwd
//   footprint          RssAnon + VmSwap from PROC/PID/status (anonymous memory, resident or
//   swapped) responsible pid    the pid itself (Linux has no such notion) user id getuid()
class LinuxProcessFacts final : public ProcessFacts {
public:
    explicit LinuxProcessFacts(std::filesystem::path procRoot = "/proc");

    std::optional<std::string> executablePath(Pid pid) const override;
    std::optional<std::vector<std::string>> arguments(Pid pid) const override;
    std::optional<std::string> workingDirectory(Pid pid) const override;
    std::optional<std::uint64_t> footprintBytes(Pid pid) const override;
    Pid responsiblePid(Pid pid) const override;
    std::uint32_t currentUserId() const override;

private:
    std::filesystem::path entry(Pid pid, const char* name) const;
    std::filesystem::path procRoot_;
};

// The argument vector in the bytes of a cmdline file; nullopt when there are none (kernel
// threads and zombies have an empty file).
std::optional<std::vector<std::string>> parseCmdline(std::string_view bytes);

}  // namespace tarnwick
