/*
 * Builds the record of why a destructive action ran and converts it to and from JSON. Each of the
 * five factories fixes the trigger and fills in what that kind of trigger can know, and those
 * given an input event pass it through `describe` to get the stored text. Writing and reading
 * share the names in `triggerText`, so a cause written by `toJson` is accepted by `fromJson`.
 * Reading is all or nothing: one bad value refuses the whole object instead of giving a
 * half-filled cause.
 */
#include "actions/action_cause.h"

#include <cstdio>

namespace tarnwick {
namespace {

// Covers press and release of the listed buttons; a type not listed here is neither "mouse" nor a
// key in `describe` and is reported by its number.
bool isMouseButton(int type) {
    switch (type) {
        case InputEvent::kLeftMouseDown:
        case InputEvent::kLeftMouseUp:
        case InputEvent::kRightMouseDown:
        case InputEvent::kRightMouseUp:
        case InputEvent::kOtherMouseDown:
        case InputEvent::kOtherMouseUp:
            return true;
        default:
            return false;
    }
}

}  // namespace

// These texts are stored, and `parseTrigger` compares against them, so changing one makes causes
// saved under the old text unreadable.
std::string_view triggerText(ActionCause::Trigger trigger) {
    switch (trigger) {
        case ActionCause::Trigger::sheetButton:
            return "sheet_button";
        case ActionCause::Trigger::autopilot:
            return "autopilot";
        case ActionCause::Trigger::menu:
            return "menu";
        case ActionCause::Trigger::notification:
            return "notification";
        case ActionCause::Trigger::rowButton:
            return "row_button";
    }
    // Reached only by a value outside the enumerators, such as a cast integer; `parseTrigger`
    // never tries such a value.
    return "";
}

std::optional<ActionCause::Trigger> parseTrigger(std::string_view text) {
    // A new trigger must be added to this list as well as to `triggerText`; otherwise its causes
    // can be written but not read back. The comparison is exact, so "Menu" does not match "menu".
    for (auto trigger : {ActionCause::Trigger::sheetButton, ActionCause::Trigger::autopilot,
                         ActionCause::Trigger::menu, ActionCause::Trigger::notification,
                         ActionCause::Trigger::rowButton}) {
        if (triggerText(trigger) == text) return trigger;
    }
    return std::nullopt;
}

std::string ActionCause::describe(const std::optional<InputEvent>& event, double nowSeconds) {
    if (!event) return "none";
    std::string text;
    if (isMouseButton(event->type)) {
        text = "mouse";
    } else if (event->type == InputEvent::kKeyDown || event->type == InputEvent::kKeyUp) {
        // Press and release give the same text, so only the key code is kept.
        text = "key " + std::to_string(event->keyCode);
    } else {
        text = "event type " + std::to_string(event->type);
    }
    double age = nowSeconds - event->timestampSeconds;
    // The negated test also catches NaN, which `age < 0` would let through. An event stamped 5.0
    // with a clock at 4.9 is shown as " age 0.00s".
    if (!(age > 0)) age = 0;
    char buffer[64];
    // `snprintf` cuts off an absurdly long number at the buffer size instead of writing past it.
    std::snprintf(buffer, sizeof buffer, " age %.2fs", age);
    text += buffer;
    // Pid 0 is treated like an event without a source; `ActionTrace::trigger` does record it.
    if (event->source && event->source->pid != 0)
        text += " posted by pid " + std::to_string(event->source->pid);
    return text;
}

ActionCause ActionCause::sheet(DashboardConfirm kind, std::int64_t response,
                               const std::optional<InputEvent>& event, std::string frontmostApp,
                               double nowSeconds) {
    // The title is looked up from the same response that is stored, so the two fields agree. The
    // values here follow the field order of the struct, as in the other factories.
    return ActionCause{Trigger::sheetButton, response, kind.choiceTitle(response),
                       describe(event, nowSeconds), std::move(frontmostApp)};
}

ActionCause ActionCause::autopilot(std::string frontmostApp) {
    return ActionCause{Trigger::autopilot, std::nullopt, std::nullopt, "none",
                       std::move(frontmostApp)};
}

ActionCause ActionCause::menu(const std::optional<InputEvent>& event, std::string frontmostApp,
                              double nowSeconds) {
    return ActionCause{Trigger::menu, std::nullopt, std::nullopt, describe(event, nowSeconds),
                       std::move(frontmostApp)};
}

ActionCause ActionCause::notification(std::string action, std::string frontmostApp) {
    // No input event is passed in, so the fixed text takes its place, and the action id goes in
    // the `button` field.
    return ActionCause{Trigger::notification, std::nullopt, std::move(action), "notification",
                       std::move(frontmostApp)};
}

ActionCause ActionCause::rowButton(std::string name, const std::optional<InputEvent>& event,
                                   std::string frontmostApp, double nowSeconds) {
    return ActionCause{Trigger::rowButton, std::nullopt, std::move(name),
                       describe(event, nowSeconds), std::move(frontmostApp)};
}

nlohmann::json ActionCause::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    json["trigger"] = std::string(triggerText(trigger));
    // The test is for presence, not value, so a response of 0 is still written.
    if (alertResponse) json["alertResponse"] = *alertResponse;
    if (button) json["button"] = *button;
    json["input"] = input;
    json["frontmostApp"] = frontmostApp;
    return json;
}

std::optional<ActionCause> ActionCause::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    // Returns a pointer into `json`, or nullptr both for a missing key and for a value that is not
    // a string. Optional keys need `present` as well, to tell those two cases apart.
    auto text = [&](const char* key) -> const nlohmann::json* {
        auto it = json.find(key);
        return (it != json.end() && it->is_string()) ? &*it : nullptr;
    };
    // An optional key may be absent or null; present with another type, the whole cause fails.
    auto present = [&](const char* key) {
        auto it = json.find(key);
        return it != json.end() && !it->is_null();
    };
    const auto* trigger = text("trigger");
    const auto* input = text("input");
    const auto* frontmost = text("frontmostApp");
    // Null counts as missing for these three, but an empty string is accepted.
    if (!trigger || !input || !frontmost) return std::nullopt;
    auto parsedTrigger = parseTrigger(trigger->get_ref<const std::string&>());
    if (!parsedTrigger) return std::nullopt;

    ActionCause cause{*parsedTrigger, std::nullopt, std::nullopt, input->get<std::string>(),
                      frontmost->get<std::string>()};
    if (present("alertResponse")) {
        // Indexing a const object requires the key to exist, which `present` has just established.
        const auto& value = json["alertResponse"];
        if (!value.is_number_integer()) return std::nullopt;
        // The JSON library keeps large positive numbers as unsigned, and a plain conversion would
        // wrap them to negatives. 9223372036854775807 passes; one more gives an empty optional,
        // and the check below refuses the cause.
        cause.alertResponse = value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX
                                  ? std::optional<std::int64_t>{}
                                  : value.get<std::int64_t>();
        if (!cause.alertResponse) return std::nullopt;
    }
    if (present("button")) {
        const auto* button = text("button");
        if (!button) return std::nullopt;
        cause.button = button->get<std::string>();
    }
    return cause;
}

}  // namespace tarnwick
