/*
 * Checks decisions made around ending processes, using plain values and recording callbacks, so
 * nothing is really ended. A menu item is routed either to a confirmation or to the dashboard, the
 * sheet's response number is turned into a choice, and that choice decides whether processes end
 * by force. Separate tables cover the filter that drops saved pids which are too old or no longer
 * offered, the search for another running copy, and the display names of process groups.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "policy/dashboard_confirm.h"
#include "policy/friendly_name.h"
#include "policy/menu_action_policy.h"
#include "policy/single_instance.h"
#include "policy/stale_guard.h"

namespace tarnwick {
namespace {

// Response numbers start at 1000 for cancel, and the actions follow from 1001 in the order of
// their titles, so a choice is the response minus 1001.
TEST(DashboardConfirm, KindsTitlesAndChoices) {
    using Titles = std::vector<std::string>;
    struct Row {
        DashboardConfirm kind;
        std::string_view caseName;
        Titles titles;
    };
    const std::vector<Row> rows = {
        {DashboardConfirm::closeAction, "closeAction", {"Close", "Force quit"}},
        {DashboardConfirm::stopSession, "stopSession", {"Stop session"}},
        {DashboardConfirm::endProcess, "endProcess", {"End process", "Force end"}},
        {DashboardConfirm::endTabs, "endTabs", {"End tabs", "Force end"}},
        {DashboardConfirm::removeApp, "removeApp", {"Delete"}},
        {DashboardConfirm::stopBackground, "stopBackground", {"Stop job", "Stop and disable"}},
    };
    // The loop indexes allCases by the size of the rows, so the sizes must match before it starts.
    // A new kind needs a row here, in the same order.
    ASSERT_EQ(DashboardConfirm::allCases.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        EXPECT_EQ(DashboardConfirm(DashboardConfirm::allCases[i]), row.kind) << "order";
        EXPECT_EQ(row.kind.caseName(), row.caseName);
        EXPECT_EQ(row.kind.actionTitles(), row.titles) << row.caseName;
    }

    struct Choice {
        DashboardConfirm kind;
        std::int64_t response;
        std::optional<int> choice;
        std::string title;
    };
    // The same response can mean different things: 1002 is "Force quit" where there are two
    // actions and a cancel for removeApp, which has one. Anything outside the range cancels.
    // INT64_MIN is included because subtracting 1001 from it would overflow.
    const std::vector<Choice> choices = {
        {DashboardConfirm::removeApp, 1000, std::nullopt, "Cancel"},
        {DashboardConfirm::removeApp, 1001, 0, "Delete"},
        {DashboardConfirm::removeApp, 1002, std::nullopt, "Cancel"},
        {DashboardConfirm::closeAction, 1002, 1, "Force quit"},
        {DashboardConfirm::closeAction, 1003, std::nullopt, "Cancel"},
        {DashboardConfirm::closeAction, 999, std::nullopt, "Cancel"},
        {DashboardConfirm::closeAction, INT64_MIN, std::nullopt, "Cancel"},
        {DashboardConfirm::closeAction, INT64_MAX, std::nullopt, "Cancel"},
    };
    for (const auto& c : choices) {
        EXPECT_EQ(c.kind.choice(c.response), c.choice) << c.kind.caseName() << " " << c.response;
        EXPECT_EQ(c.kind.choiceTitle(c.response), c.title)
            << c.kind.caseName() << " " << c.response;
    }

    auto alert =
        DashboardConfirm(DashboardConfirm::stopBackground).alert("Stop job?", "It may restart.");
    // The buttons carry the same numbers that choice() reads back, with Cancel first at 1000. The
    // two flags are set one way on Cancel and the opposite way on both actions.
    EXPECT_EQ(alert, (ConfirmAlert{"Stop job?",
                                   "It may restart.",
                                   {{"Cancel", 1000, false, true},
                                    {"Stop job", 1001, true, false},
                                    {"Stop and disable", 1002, true, false}}}));
}

TEST(MenuActionPolicy, RoutesThroughTheDashboard) {
    EXPECT_EQ(MenuActionPolicy::route(true),
              MenuActionPolicy::Route::confirmWith(DashboardConfirm::closeAction));
    EXPECT_EQ(MenuActionPolicy::route(false), MenuActionPolicy::Route::showInDashboard());

    struct Row {
        const char* name;
        bool endsProcesses;
        std::optional<int> answer;  // the sheet's choice, nullopt for cancel
        std::vector<std::string> expected;
    };
    // In the first row the answer of 0 is never used, since an item that ends nothing does not
    // reach the confirmation. The other rows show that the dashboard comes up before the question
    // is asked.
    const std::vector<Row> rows = {
        {"guide item only shows", false, 0, {"show"}},
        {"close", true, 0, {"show", "confirm closeAction", "end force=0"}},
        {"force quit", true, 1, {"show", "confirm closeAction", "end force=1"}},
        {"cancelled", true, std::nullopt, {"show", "confirm closeAction"}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> calls;
        MenuActionPolicy::handle(
            row.endsProcesses, [&] { calls.push_back("show"); },
            [&](DashboardConfirm kind, MenuActionPolicy::Continuation then) {
                calls.push_back("confirm " + std::string(kind.caseName()));
                // Cancelling is expressed by not calling the continuation at all, so the end
                // callback cannot run. Choice 0 ends normally and choice 1 ends by force.
                if (row.answer) then(*row.answer);
            },
            [&](bool force) { calls.push_back(std::string("end force=") + (force ? "1" : "0")); });
        EXPECT_EQ(calls, row.expected) << row.name;
    }
}

TEST(StaleGuard, PidsToSignal) {
    struct Row {
        const char* name;
        std::vector<Pid> saved;
        double ageSeconds;
        std::vector<std::vector<Pid>> current;
        std::vector<Pid> expected;
    };
    // In the first row 10 is dropped because no current group offers it, and 13 is not added
    // because it was never saved. The limit itself is still accepted, so 600 passes and 601
    // empties the result. NaN compares false with everything, so a check written as "age > 600"
    // would let it through; the last row rules that out.
    const std::vector<Row> rows = {
        {"still offered, in saved order", {10, 11, 12}, 5, {{11}, {12, 13}}, {11, 12}},
        {"exactly 600 s still filters", {10, 11}, 600, {{10}}, {10}},
        {"601 s is stale", {10, 11}, 601, {{10, 11}}, {}},
        {"duplicates in saved stay", {10, 10, 11}, 1, {{10}}, {10, 10}},
        {"nothing offered any more", {10}, 1, {}, {}},
        {"posted in the future still filters", {10}, -30, {{10}}, {10}},
        {"not a number is stale", {10}, NAN, {{10}}, {}},
    };
    for (const auto& row : rows) {
        // The list was saved at time 1000, so an age of -30 means the present is 970, before the
        // list was saved.
        EXPECT_EQ(
            StaleGuard::pidsToSignal(row.saved, 1000, 1000 + row.ageSeconds, row.current, 600),
            row.expected)
            << row.name;
    }
}

TEST(SingleInstanceAndFriendlyName, Tables) {
    // The caller's own pid may be in the list and must not count as another copy. With two others
    // present, one is returned, here 70.
    EXPECT_EQ(SingleInstance::runningCopy(50, {50}), std::nullopt);
    EXPECT_EQ(SingleInstance::runningCopy(50, {50, 70, 80}), 70);
    EXPECT_EQ(SingleInstance::runningCopy(50, {}), std::nullopt);

    // Names match exactly, including case: "Python" has an entry of its own while "Node" does not.
    // A name without an entry, such as "python3.12" or the empty one, comes back unchanged.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"python", "Python scripts"},  {"python3", "Python scripts"},
        {"Python", "Python scripts"},  {"node", "Node.js tools"},
        {"bun", "Bun scripts"},        {"deno", "Deno scripts"},
        {"ruby", "Ruby scripts"},      {"java", "Java apps"},
        {"cli", "Command-line tools"}, {"Node", "Node"},
        {"python3.12", "python3.12"},  {"", ""},
    };
    for (const auto& [name, display] : names)
        EXPECT_EQ(FriendlyName::forProcessGroup(name), display) << name;
}

}  // namespace
}  // namespace tarnwick
