#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/pid.h"
#include "policy/dashboard_confirm.h"

namespace tarnwick {

// The details of the "end" line each ending operation writes; absent fields leave no key.
// Written with designated initializers, so that a new field never shifts the others.
struct EndTraceDetails {
    // The operation: "perform", "endProcesses", "removeApp", "stopAgentSession", ...
    std::string path = {};
    std::string source = {};  // "dashboard", "menu", "notification", "autopilot"
    std::string label = {};
    std::optional<bool> force = std::nullopt;
    std::vector<Pid> requested = {};
    std::vector<Pid> signaled = {};
    std::optional<std::vector<Pid>> denied = std::nullopt;
    std::optional<std::vector<Pid>> skipped = std::nullopt;
    std::optional<std::vector<std::string>> bootout = std::nullopt;
    // Ended or replaced by another process before the signal: left alone.
    std::optional<std::vector<Pid>> gone = std::nullopt;
    std::optional<std::string> scope = std::nullopt;  // a background job's ("userAgent", ...)
    std::optional<bool> disable = std::nullopt;       // a background job kept from starting again
    std::optional<std::string> error = std::nullopt;  // what went wrong, as the person was told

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
