/*
 * Assembles the real tool set, with a single command runner shared between direct callers, the
 * process table and the service lookup.
 */
#include "process/process_tools.h"

namespace tarnwick {

ProcessTools ProcessTools::system() {
    std::shared_ptr<CommandRunner> commands = makeCommandRunner();
    return ProcessTools{commands,
                        makeSignalSender(),
                        makeProcessFacts(),
                        makeMonotonicClock(),
                        makeProcessTable(commands),
                        makeServiceProcesses(commands)};
}

}  // namespace tarnwick
