#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pid.h"

namespace tarnwick {

// Facts about one running process, read straight from the kernel (no child process). Every
// method answers nullopt when the fact cannot be read: the process is gone, belongs to someone
// else, or the system does not offer it.
class ProcessFacts {
public:
    virtual ~ProcessFacts() = default;

    // The path of the process's executable image as the kernel knows it.
    virtual std::optional<std::string> executablePath(Pid pid) const = 0;
    // The process's argument vector, argv[0] first, decoded as UTF-8 with invalid bytes replaced.
    virtual std::optional<std::vector<std::string>> arguments(Pid pid) const = 0;
    // The process's current working directory (never empty).
    virtual std::optional<std::string> workingDirectory(Pid pid) const = 0;
    // The private memory the process would give back if it ended, in bytes.
    virtual std::optional<std::uint64_t> footprintBytes(Pid pid) const = 0;
    // The process the system holds responsible for `pid` (the app that launched a helper);
    // `pid` itself where the system has no such notion.
    virtual Pid responsiblePid(Pid pid) const = 0;
    // The numeric id of the user this program runs as.
    virtual std::uint32_t currentUserId() const = 0;
};

// The process facts of this operating system.
std::unique_ptr<ProcessFacts> makeProcessFacts();

}  // namespace tarnwick
