#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "actions/input_event.h"
#include "policy/dashboard_confirm.h"

namespace tarnwick {

// Why a destructive action ran: the trigger, the button, the input event in flight and the
// application in front. Travels with every ending operation and is stored in the stall ledger.
struct ActionCause {
    enum class Trigger { sheetButton, autopilot, menu, notification, rowButton };

    Trigger trigger = Trigger::menu;
    std::optional<std::int64_t>
        alertResponse;                  // sheets: 1000 Cancel, 1001 first action, 1002 second
    std::optional<std::string> button;  // button title, notification action id or row button name
    std::string input;                  // `describe` of the event, "none" or "notification"
    std::string frontmostApp;           // bundle identifier of the frontmost app, or "none"

    friend bool operator==(const ActionCause&, const ActionCause&) = default;

    // "mouse", "key 36" or "event type 7", then " age 0.12s", then " posted by pid N" for an
    // event a program posted; "none" without an event. `nowSeconds` is the system uptime.
    static std::string describe(const std::optional<InputEvent>& event, double nowSeconds);

    static ActionCause sheet(DashboardConfirm kind, std::int64_t response,
                             const std::optional<InputEvent>& event, std::string frontmostApp,
                             double nowSeconds);
    static ActionCause autopilot(std::string frontmostApp);
    static ActionCause menu(const std::optional<InputEvent>& event, std::string frontmostApp,
                            double nowSeconds);
    static ActionCause notification(std::string action, std::string frontmostApp);
    static ActionCause rowButton(std::string name, const std::optional<InputEvent>& event,
                                 std::string frontmostApp, double nowSeconds);

    // {"trigger", "alertResponse"?, "button"?, "input", "frontmostApp"}; absent optionals are left
    // out.
    nlohmann::json toJson() const;
    // nullopt for an unknown trigger, a missing required key or a value of the wrong type.
    static std::optional<ActionCause> fromJson(const nlohmann::json& json);
};

// The stored text of a trigger: "sheet_button", "autopilot", "menu", "notification", "row_button".
std::string_view triggerText(ActionCause::Trigger trigger);
std::optional<ActionCause::Trigger> parseTrigger(std::string_view text);

}  // namespace tarnwick
