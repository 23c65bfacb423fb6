/*
 * Turns the facts of an ending operation or a confirmation sheet into JSON objects for the trace.
 * Required fields are written even when empty, optional ones only when set, so a reader can tell
 * "not recorded" from an empty list.
 */
#include "actions/trace_details.h"

namespace tarnwick {

nlohmann::json EndTraceDetails::toJson() const {
    nlohmann::json json = {{"path", path},
                           {"source", source},
                           {"label", label},
                           {"requested", requested},
                           {"signaled", signaled}};
    // These tests ask whether a value is present, not what it is: `force` set to false is still
    // written as false.
    if (force) json["force"] = *force;
    if (denied) json["denied"] = *denied;
    if (skipped) json["skipped"] = *skipped;
    if (gone) json["gone"] = *gone;
    if (bootout) json["bootout"] = *bootout;
    if (scope) json["scope"] = *scope;
    if (disable) json["disable"] = *disable;
    if (error) json["error"] = *error;
    return json;
}

nlohmann::json sheetOpenDetails(DashboardConfirm kind, const std::string& title,
                                bool applicationActive) {
    return {{"sheet", std::string(kind.caseName())},
            {"title", title},
            {"app", {{"active", applicationActive}}}};
}

// `choice` is derived from `response` here, so the two cannot disagree.
nlohmann::json sheetResponseDetails(DashboardConfirm kind, const std::string& title,
                                    std::int64_t response, nlohmann::json trigger) {
    return {{"sheet", std::string(kind.caseName())},
            {"title", title},
            {"response", response},
            {"choice", kind.choiceTitle(response)},
            {"trigger", std::move(trigger)}};
}

}  // namespace tarnwick
