/*
 * Words the question asked before processes are ended: the tab wording wins, then a lone process
 * by name and pid, then a plain count.
 */
#include "dashboard/process_end_request.h"

namespace tarnwick {

std::string ProcessEndRequest::title() const {
    const std::string count = std::to_string(processes.size());
    if (tabs) return "End the " + count + " heaviest tabs in \"" + appName + "\"?";
    if (processes.size() == 1) {
        return "End \"" + processes.front().name + "\" (pid " +
               std::to_string(processes.front().pid) + ")?";
    }
    return "End " + count + " processes in \"" + appName + "\"?";
}

}  // namespace tarnwick
