#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// Which program each running process executes, and with which arguments.
class ProcessExecutables {
public:
    virtual ~ProcessExecutables() = default;
    // Every process id of the system.
    virtual std::vector<std::int32_t> pids() = 0;
    // The absolute path of the process's executable, links resolved; nullopt when unreadable.
    virtual std::optional<std::string> executablePath(std::int32_t pid) = 0;
    // The argument vector, the program itself first; nullopt when unreadable.
    virtual std::optional<std::vector<std::string>> arguments(std::int32_t pid) = 0;
};

// The source of this operating system. On Linux it reads `procRoot` (normally /proc).
std::unique_ptr<ProcessExecutables> makeProcessExecutables(const std::filesystem::path& procRoot = "/proc");

}  // namespace tarnwick
