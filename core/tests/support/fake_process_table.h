#pragma once

#include <map>
#include <string>

#include "platform/fake/fake_command_runner.h"
#include "platform/fake/fake_monotonic_clock.h"
#include "platform/fake/fake_process_facts.h"
#include "platform/fake/fake_signal_sender.h"
#include "process/process_tools.h"

namespace tarnwick::testing {

// A pretend process table behind fake tools: ps and launchctl print its current state, and
// signals change it the way the kernel would (SIGTERM ends a process unless it ignores it,
// SIGKILL ends it unless it is unkillable, SIGSTOP stops it). Time passes only by sleeping.
class FakeProcessTable {
public:
    FakeProcessTable();

    void add(Pid pid, Pid parent, std::string state = "S");
    void addLaunchdJob(Pid pid, std::string label);

    PidSet ignoresTerm;  // survive SIGTERM
    PidSet unkillable;   // survive SIGKILL too
    bool deadBecomeZombies = false;

    bool alive(Pid pid) const;
    ProcessTools tools();

    FakeCommandRunner runner;
    FakeSignalSender signals;
    FakeProcessFacts facts;
    FakeMonotonicClock clock;

private:
    void publish();
    int onSignal(Pid pid, ProcessSignal signal);

    std::map<Pid, Pid> parents_;
    std::map<Pid, std::string> states_;
    std::map<Pid, std::string> launchd_;
};

}  // namespace tarnwick::testing
