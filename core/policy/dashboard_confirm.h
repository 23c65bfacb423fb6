#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// One button of a confirmation sheet.
struct ConfirmButton {
    std::string title;
    std::int64_t response = 0;  // the modal response it answers with
    bool destructive = false;   // drawn as a destructive action
    bool returnKey = false;     // answers the Return key (only "Cancel", so Return never destroys)
    friend bool operator==(const ConfirmButton&, const ConfirmButton&) = default;
};

// A warning-style confirmation, as the toolkit should build it.
struct ConfirmAlert {
    std::string title;    // the message text
    std::string message;  // the informative text
    std::vector<ConfirmButton> buttons;
    friend bool operator==(const ConfirmAlert&, const ConfirmAlert&) = default;
};

// The kind of the dashboard's one confirmation sheet, used for every destructive choice. A
// value: `DashboardConfirm kind = DashboardConfirm::removeApp; kind.actionTitles()`.
class DashboardConfirm {
public:
    enum Kind { closeAction, stopSession, endProcess, endTabs, removeApp, stopBackground };

    static constexpr std::int64_t kCancelResponse = 1000;
    static constexpr std::int64_t kFirstActionResponse = 1001;

    constexpr DashboardConfirm(Kind kind) : kind_(kind) {}
    constexpr Kind kind() const { return kind_; }
    friend constexpr bool operator==(DashboardConfirm, DashboardConfirm) = default;

    // The six kinds in order.
    static constexpr std::array<Kind, 6> allCases{closeAction, stopSession, endProcess,
                                                  endTabs,     removeApp,   stopBackground};

    // The titles of the action buttons, in order ("Cancel" comes before them on the sheet).
    std::vector<std::string> actionTitles() const;
    // The case name used in traces: "closeAction", "removeApp", ...
    std::string_view caseName() const;
    // "Cancel" first (Return key), then one destructive button per action title: responses
    // 1000, 1001, 1002.
    ConfirmAlert alert(std::string title, std::string message) const;
    // The index of the pressed action (response - 1001) when it names one; nullopt for a cancel.
    std::optional<int> choice(std::int64_t response) const;
    // The title of the button that answered with `response`: the action's title, else "Cancel".
    std::string choiceTitle(std::int64_t response) const;

private:
    Kind kind_;
};

}  // namespace tarnwick
