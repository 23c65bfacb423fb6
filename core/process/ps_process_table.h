#pragma once

#include <memory>

#include "platform/command_runner.h"
#include "platform/process_table.h"

namespace tarnwick {

// The process table as /bin/ps prints it, started through a CommandRunner: the macOS table,
// portable so that it is compiled and tested everywhere. ps gives no start time with the parent
// map, so `listing` leaves every start unknown.
class PsProcessTable final : public ProcessTable {
public:
    explicit PsProcessTable(std::shared_ptr<CommandRunner> commands);

    ProcessListing listing() override;  // "ps -Ao pid=,ppid="
    StateMap states() override;         // "ps -Ao pid=,stat="
    // "ps -o pid=,ppid=,rss=,%cpu=,etime=,comm= -p <pids joined by ','>", read leniently.
    std::vector<ProcessRow> rows(const std::vector<Pid>& pids) override;
    // "ps -ww -o pid=,args= -p <pids joined by ','>", read leniently.
    ArgumentMap arguments(const std::vector<Pid>& pids) override;

private:
    std::shared_ptr<CommandRunner> commands_;
};

}  // namespace tarnwick
