#pragma once

#include <vector>

#include "platform/platform.h"

namespace tarnwick {

// A probe that reports what a test or benchmark put into it.
class FakeSystemProbe : public SystemProbe {
public:
    MemoryFacts memory;
    std::vector<ProbedProcess> processes;

    MemoryFacts read_memory() override { return memory; }
    void read_processes(const ProcessVisitor& visit) override;
};

}  // namespace tarnwick
