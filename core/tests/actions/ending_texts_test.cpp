/*
 * Pins the exact wording that EndingTexts produces before and after something is ended. Both tests
 * fill a table of actual and expected strings, so the text functions run while the table is built,
 * and a loop then compares each pair. The first table holds questions, warnings and labels, the
 * second the result lines. Comparison is by whole string, so a changed space, comma or plural in
 * the texts has to be matched here.
 */
#include <gtest/gtest.h>

#include "actions/ending_texts.h"

namespace tarnwick {
namespace {

using namespace EndingTexts;

// The values are positional, so a field added to or moved in ProcessRow has to be followed here.
// named(5, "helper") gives pid 5, the path "/x/helper" and the name "helper"; the other values are
// fixed filler.
ProcessRow named(Pid pid, std::string name) {
    return ProcessRow{pid, 1, 0, 0, "", "/x/" + name, name};
}

// Counts of 1 sit beside larger ones because the grammar changes with them: "all 1 process"
// against "all 7 processes", "this process" against "these 2 processes". The two endProcessLabel
// rows show that a single process is labelled by its own name, while several take the app's name.
TEST(EndingTexts, Confirmations) {
    struct Row {
        std::string actual;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {removeAppTitle("Slack"), "Delete \"Slack\" from memory?"},
        {removeAppMessage(1, "Slack", "512 MB"),
         "Ends all 1 process of Slack and their helpers at once, so none can restart the others, "
         "and gives back about "
         "512 MB. Anything unsaved in it is lost. It stays closed until you open it again."},
        {removeAppMessage(7, "Slack", "1.5 GB"),
         "Ends all 7 processes of Slack and their helpers at once, so none can restart the others, "
         "and gives back "
         "about 1.5 GB. Anything unsaved in it is lost. It stays closed until you open it again."},
        {endTabsMessage("900 MB", 3, "Google Chrome"),
         "Frees about 900 MB. Pages in these 3 processes show a crash page in Google Chrome; click "
         "Reload on each to "
         "bring it back. Anything typed into them and not saved is lost."},
        {endProcessMessage(1, "Code"),
         "Ending this process may cause unexpected behaviour in Code. Any unsaved work in it may "
         "be lost."},
        {endProcessMessage(2, "Code"),
         "Ending these 2 processes may cause unexpected behaviour in Code. Any unsaved work in it "
         "may be lost."},
        {stopSessionTitle("api-server"), "Stop busy session api-server?"},
        {std::string(kStopSessionMessage),
         "This session is busy. Stopping it ends its child processes and may interrupt its current "
         "work. Closing apps "
         "this way may cause unexpected behaviour."},
        {stopSessionLabel("api"), "Stop Claude session api"},
        {removeAppLedgerLabel("Slack"), "Delete Slack"},
        {endTabsLabel("Google Chrome", 3), "Google Chrome: 3 heaviest tabs"},
        {endProcessLabel({named(5, "helper")}, "Code"), "helper"},
        {endProcessLabel({named(5, "a"), named(6, "b")}, "Code"), "Code"},
    };
    // Rows carry no name, so a failure is identified by the two strings it prints.
    for (const auto& row : rows) EXPECT_EQ(row.actual, row.expected);
}

TEST(EndingTexts, StatusLines) {
    const std::optional<std::string> none;
    // A ready-made reason handed in by the caller. With nothing ended it becomes the whole status
    // line; after a partial success it is appended to the "Ended 2 processes" sentence.
    const std::optional<std::string> refused =
        "macOS did not let Pellmark end x. It belongs to another user or to the system.";
    const std::vector<ProcessRow> two = {named(5, "first"), named(6, "second")};
    struct Row {
        std::string actual;
        std::string expected;
    };
    // The pids passed as ended are looked up in the rows: {6} out of 5 and 6 gives "Ended second
    // (pid 6)". That single-process form shows no refusal even with a failed count of 1 and a
    // reason given. With two of three ended, the failed count of 1 adds either the given reason or
    // the general sentence.
    const std::vector<Row> rows = {
        {removeAppStatus("Slack", {{1, 2, 3}, {}, {}, {}}), "Deleted Slack: 3 processes ended"},
        {removeAppStatus("Slack", {{1}, {"a.b", "c.d"}, {9}, {}}),
         "Deleted Slack: 1 process ended, a.b, c.d kept from restarting. 1 system process left "
         "running"},
        {removeAppStatus("Slack", {{}, {}, {8, 9}, {}}),
         "Slack had nothing Pellmark could end. 2 system processes left running"},
        {removeAppStatus("Slack", {{}, {}, {}, {}}), "Slack had nothing Pellmark could end"},
        {endTabsStatus(1, "Chrome", none), "Ended 1 heavy tab process in Chrome"},
        {endTabsStatus(3, "Chrome", refused), "Ended 3 heavy tab processes in Chrome"},
        {endTabsStatus(0, "Chrome", none), "Could not end the selected process"},
        {endTabsStatus(0, "Chrome", refused), *refused},
        {endProcessStatus(two, {}, 2, "Code", none), "Could not end the selected process"},
        {endProcessStatus({named(5, "first")}, {5}, 0, "Code", none), "Ended first (pid 5)"},
        {endProcessStatus(two, {6}, 1, "Code", refused), "Ended second (pid 6)"},
        {endProcessStatus(two, {5, 6}, 0, "Code", none), "Ended 2 processes in Code"},
        {endProcessStatus({named(5, "a"), named(6, "b"), named(7, "c")}, {5, 6}, 1, "Code", none),
         "Ended 2 processes in Code. Some processes could not be ended"},
        {endProcessStatus({named(5, "a"), named(6, "b"), named(7, "c")}, {5, 6}, 1, "Code",
                          refused),
         "Ended 2 processes in Code. " + *refused},
        {closeStatus("Quit Slack", 3, 4, false), "Quit Slack: 3 of 4 processes asked to quit"},
        {closeStatus("Quit Slack", 1, 1, true), "Quit Slack: 1 of 1 processes killed"},
        {stopSessionStatus("api", 4), "Stopped api and 4 processes"},
        {stopSessionStatus("api", 1), "Stopped api and 1 process"},
        {stopSessionStatus("api", 0), "api already exited"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.actual, row.expected);
}

}  // namespace
}  // namespace tarnwick
