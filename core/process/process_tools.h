#pragma once

#include <memory>

#include "platform/command_runner.h"
#include "platform/monotonic_clock.h"
#include "platform/process_facts.h"
#include "platform/process_table.h"
#include "platform/service_processes.h"
#include "platform/signal_sender.h"

namespace tarnwick {

// Everything the process operations touch outside themselves. A plain value: the real one for
// the application, fakes for tests. The implementations keep no state between calls, so one
// set may be shared by every thread.
struct ProcessTools {
    std::shared_ptr<CommandRunner> commands;  // outside tools (launchctl bootout, systemctl, ...)
    std::shared_ptr<SignalSender> signals;
    std::shared_ptr<ProcessFacts> facts;
    std::shared_ptr<MonotonicClock> clock;
    std::shared_ptr<ProcessTable> table;         // parents, states, rows and command lines
    std::shared_ptr<ServiceProcesses> services;  // the service manager's own processes

    // The implementations of this operating system.
    static ProcessTools system();
};

}  // namespace tarnwick
