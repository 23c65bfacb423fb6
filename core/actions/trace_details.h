#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/pid.h"
#include "policy/dashboard_confirm.h"

namespace tarnwick {

// The details of the "end" line each ending operation writes; absent fields leave no key.
struct EndTraceDetails {
    std::string
        path;  // the operation: "perform", "endProcesses", "removeApp", "stopAgentSession", ...
    std::string source;  // "dashboard", "menu", "notification", "autopilot"
    std::string label;
    std::optional<bool> force;
    std::vector<Pid> requested;
    std::vector<Pid> signaled;
    std::optional<std::vector<Pid>> denied;
    std::optional<std::vector<Pid>> skipped;
    std::optional<std::vector<std::string>> bootout;

    nlohmann::json toJson() const;
};

// "sheet_open": the kind's case name, the title and whether the application was active.
nlohmann::json sheetOpenDetails(DashboardConfirm kind, const std::string& title,
                                bool applicationActive);

// "sheet_response": the kind, the title, the response, the pressed button's title ("Cancel"
// when none) and the input record (ActionTrace::trigger).
nlohmann::json sheetResponseDetails(DashboardConfirm kind, const std::string& title,
                                    std::int64_t response, nlohmann::json trigger);

}  // namespace tarnwick
