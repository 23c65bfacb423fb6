#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/command_runner.h"
#include "platform/pid.h"

namespace tarnwick {

using ServiceJobMap = std::map<Pid, std::string>;  // pid -> the job's label or unit name

// Which processes belong to the service manager and are not application instances, so that no
// ending ever signals one. On macOS the running launchd jobs whose labels do not begin with
// "application." (launchd's name for ordinary application instances); on Linux the processes in a
// ".service" unit of the system's or a user's systemd, and in "init.scope" (pid 1 and each user's
// manager), but not application scopes ("app-….scope") or login sessions ("session-N.scope").
class ServiceProcesses {
public:
    virtual ~ServiceProcesses() = default;

    // pid -> job label (launchd) or unit name (systemd) of every such process running now;
    // empty when the service manager's view cannot be read.
    virtual ServiceJobMap jobs() = 0;
    // Whether killing a job's processes and booting its label out of the user's domain ends the
    // job for good (launchd). Where it does not (systemd stops its units itself and may restart
    // one whose process was killed), the app remover leaves every job's processes alone as well.
    virtual bool bootoutEndsJobs() const = 0;
};

// The service processes of this operating system. Where they are read through a tool
// (launchctl on macOS) it is started through `commands`; on Linux /proc is read instead.
std::unique_ptr<ServiceProcesses> makeServiceProcesses(std::shared_ptr<CommandRunner> commands);

}  // namespace tarnwick
