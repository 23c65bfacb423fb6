#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pid.h"
#include "platform/process_facts.h"
#include "process/process_tools.h"

namespace tarnwick {

// Opening a saved address in the user's own browser window rather than in a browser instance
// that a test or agent tool started. The opening itself is the application's; these are the
// decisions it rests on.
class BrowserLink {
public:
    struct MainProcess {
        Pid pid = 0;
        std::vector<std::string> arguments;  // without the program itself

        friend bool operator==(const MainProcess&, const MainProcess&) = default;
    };

    // Headless, remote-debugging, or a profile folder outside the browsers' usual place.
    static bool isAutomation(const std::vector<std::string>& arguments);
    // The arguments to start a new instance with so the address reaches the user's own profile;
    // nullopt when no automation instance runs (a plain open is enough then).
    static std::optional<std::vector<std::string>> launchArguments(
        std::string_view url, const std::vector<std::vector<std::string>>& running);
    // The browser's main processes (helpers and renderers left out) among `pids` that run
    // `executable` (a path with its links resolved).
    static std::vector<MainProcess> mainProcesses(const std::string& executable,
                                                  const std::vector<Pid>& pids,
                                                  const ProcessFacts& facts);
    // The same over every process of the system.
    static std::vector<MainProcess> mainProcesses(const std::string& executable,
                                                  const ProcessTools& tools);

    // The text after `prefix` of the first argument that begins with it.
    static std::optional<std::string> flag(std::string_view prefix,
                                           const std::vector<std::string>& arguments);
};

}  // namespace tarnwick
