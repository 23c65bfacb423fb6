/*
 * Derives a confirmation sheet and the reading of its answer from one list of action titles per
 * kind. Building the sheet numbers the titles upward from the first action response, and reading
 * an answer subtracts that same base, so a title's position is its choice index. Reordering titles
 * therefore changes what callers receive for a button.
 */
#include "policy/dashboard_confirm.h"

namespace tarnwick {

std::vector<std::string> DashboardConfirm::actionTitles() const {
    switch (kind_) {
        case closeAction:
            return {"Close", "Force quit"};
        case stopSession:
            return {"Stop session"};
        case endProcess:
            return {"End process", "Force end"};
        case endTabs:
            return {"End tabs", "Force end"};
        case removeApp:
            return {"Delete"};
        case stopBackground:
            return {"Stop job", "Stop and disable"};
    }
    return {};
}

std::string_view DashboardConfirm::caseName() const {
    switch (kind_) {
        case closeAction:
            return "closeAction";
        case stopSession:
            return "stopSession";
        case endProcess:
            return "endProcess";
        case endTabs:
            return "endTabs";
        case removeApp:
            return "removeApp";
        case stopBackground:
            return "stopBackground";
    }
    return "";
}

ConfirmAlert DashboardConfirm::alert(std::string title, std::string message) const {
    ConfirmAlert result{std::move(title), std::move(message), {}};
    result.buttons.push_back({"Cancel", kCancelResponse, false, true});
    // For closeAction this gives Cancel 1000, Close 1001 and Force quit 1002.
    std::int64_t response = kFirstActionResponse;
    for (auto& action : actionTitles())
        result.buttons.push_back({std::move(action), response++, true, false});
    return result;
}

// The upper bound depends on the kind: 1002 is choice 1 for endProcess, but nullopt for removeApp,
// which has only one action.
std::optional<int> DashboardConfirm::choice(std::int64_t response) const {
    const auto count = static_cast<std::int64_t>(actionTitles().size());
    // Compared before subtracting: a response near the integer limits must not wrap.
    if (response < kFirstActionResponse || response >= kFirstActionResponse + count)
        return std::nullopt;
    return static_cast<int>(response - kFirstActionResponse);
}

std::string DashboardConfirm::choiceTitle(std::int64_t response) const {
    auto index = choice(response);
    if (!index) return "Cancel";
    // The index is in range because choice() checked it against this same list.
    return actionTitles()[static_cast<std::size_t>(*index)];
}

}  // namespace tarnwick
