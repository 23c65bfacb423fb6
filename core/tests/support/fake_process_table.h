#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/fake/fake_command_runner.h"
#include "platform/fake/fake_monotonic_clock.h"
#include "platform/fake/fake_process_facts.h"
#include "platform/fake/fake_service_processes.h"
#include "platform/fake/fake_signal_sender.h"
#include "platform/process_table.h"
#include "process/process_tools.h"

namespace tarnwick::testing {

// A pretend process table behind fake tools: it lists its current state (each process with the
// start time the signal sender knows, as /proc gives it; none with `listsStartTimes` off, as with
// ps), and signals change it the way the kernel would (SIGTERM ends a process unless it ignores
// it, SIGKILL ends it unless it is unkillable, SIGSTOP stops it). Time passes only by sleeping.
class FakeProcessTable final : public ProcessTable {
public:
    FakeProcessTable();

    void add(Pid pid, Pid parent, std::string state = "S");
    // `pid` runs as the service manager's job `label`.
    void addServiceJob(Pid pid, std::string label);

    PidSet ignoresTerm;  // survive SIGTERM
    PidSet unkillable;   // survive SIGKILL too
    bool deadBecomeZombies = false;
    bool listsStartTimes = true;
    bool readable = true;  // false: the table cannot be read, every answer is empty
    // Runs after each listing is taken: what happens in the table while the caller works with it.
    std::function<void()> afterListing;

    bool alive(Pid pid) const;
    ProcessTools tools();

    ProcessListing listing() override;
    StateMap states() override;
    std::vector<ProcessRow> rows(const std::vector<Pid>& pids) override;
    ArgumentMap arguments(const std::vector<Pid>& pids) override;

    FakeCommandRunner runner;
    FakeSignalSender signals;
    FakeProcessFacts facts;
    FakeMonotonicClock clock;
    FakeServiceProcesses services;

private:
    int onSignal(Pid pid, ProcessSignal signal);

    std::map<Pid, Pid> parents_;
    std::map<Pid, std::string> states_;
};

}  // namespace tarnwick::testing
