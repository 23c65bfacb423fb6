#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/job_state.h"

namespace tarnwick {

// The properties one "systemctl show" call asks for, in the order it names them.
inline constexpr std::string_view kUnitShowProperties =
    "Id,LoadState,ActiveState,SubState,MainPID,NRestarts,ExecMainCode,ExecMainStatus,Result,"
    "UnitFileState,ControlGroup";

// What the service manager says about one unit.
struct UnitState {
    std::string id;
    bool loaded = false;    // ActiveState active, activating, reloading or deactivating
    bool disabled = false;  // UnitFileState disabled or masked
    JobState state;         // SubState, MainPID (when not 0), NRestarts + 1 runs, the last exit
    std::string controlGroup;

    // The blocks of "systemctl show": "Key=Value" lines, blocks separated by blank lines.
    static std::vector<std::map<std::string, std::string>> blocks(std::string_view showText);
    static UnitState fromProperties(const std::map<std::string, std::string>& properties);
    // The last exit in plain words from Result, ExecMainCode and ExecMainStatus: "exited
    // cleanly", "exit code N", "killed: SIGNAME"; the Result when it failed before any exit;
    // nothing when it never exited.
    static std::optional<std::string> lastExit(
        const std::map<std::string, std::string>& properties);
    // "SIGTERM" for 15 (Linux numbering); "signal N" for a number without a name.
    static std::string signalName(int number);
};

}  // namespace tarnwick
