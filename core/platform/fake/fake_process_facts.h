#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/process_facts.h"

namespace tarnwick {

// ProcessFacts for tests: answers from plain maps; anything not set reads as unreadable.
class FakeProcessFacts : public ProcessFacts {
public:
    std::map<Pid, std::string> executables;
    std::map<Pid, std::vector<std::string>> argumentVectors;
    std::map<Pid, std::string> workingDirectories;
    std::map<Pid, std::uint64_t> footprints;  // bytes
    std::map<Pid, Pid> responsible;           // pids missing here are their own
    std::uint32_t userId = 501;

    std::optional<std::string> executablePath(Pid pid) const override;
    std::optional<std::vector<std::string>> arguments(Pid pid) const override;
    std::optional<std::string> workingDirectory(Pid pid) const override;
    std::optional<std::uint64_t> footprintBytes(Pid pid) const override;
    Pid responsiblePid(Pid pid) const override;
    std::uint32_t currentUserId() const override;
};

}  // namespace tarnwick
