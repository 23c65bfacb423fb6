#pragma once

#include <memory>

#include "platform/darwin/darwin_calls.h"
#include "platform/platform.h"

namespace tarnwick {

// The macOS system probe: the OS calls of `calls` and the stock macOS tools, started by bare name
// through PATH ("memory_pressure", "vm_stat", "sysctl -n", "launchctl list", "ps -Ao pid=,time=").
class DarwinProbe : public SystemProbe {
public:
    explicit DarwinProbe(std::unique_ptr<DarwinCalls> calls) : calls_(std::move(calls)) {}

    MemoryFacts read_memory() override;
    void read_processes(const ProcessVisitor& visit) override;

private:
    std::unique_ptr<DarwinCalls> calls_;
};

}  // namespace tarnwick
