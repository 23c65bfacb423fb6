// The memory page's out-of-memory texts: an application's own pressure on its row's second line,
// and what the system ended in the ledger section.
#include <gtest/gtest.h>

#include "app/dashboard/consumer_table.h"
#include "app/dashboard/dashboard_window.h"
#include "app/dashboard/ledger_section.h"
#include "app/dashboard/memory_page.h"
#include "app/settings/settings_keys.h"
#include "support/app_harness.h"
#include "support/test_application.h"

namespace tarnwick {
namespace oom_dashboard_test {

// Each of the three rows covers one way the second line is chosen: a share worth showing, a share
// too small to show, and no share reported.
TEST(OomDashboard, AStallingApplicationsRowSaysHowLongItWaitedOnMemory) {
    test::AppHarness h;
    h.settings().defaults().setBool(keys::hasSeenWelcome, true);
    test::Document d;
    d.level("Ok", "Fine").memory(8000, 16384, 0, 0).pressureFree(50);
    d.consumer("Firefox", "browser", 2000, {1000});
    d.consumer("Slack", "app", 900, {1001});
    d.consumer("Notes", "app", 600, {1002});
    // The fraction is dropped for display, so 12.4 must come out as "12%" in the row's text.
    d.json()["consumers"][0]["memory_pressure_pct"] = 12.4;
    d.json()["consumers"][1]["memory_pressure_pct"] = 4.9;  // below what matters
    h.serve(d);
    ASSERT_TRUE(h.startAndWait());
    h.app().openDashboard();
    QCoreApplication::processEvents();
    // Rows are looked up by display name, so the checks hold whatever order the table sorts them
    // in.
    std::map<std::string, QString> lines;
    for (ConsumerRow* row : h.app().dashboardIfCreated()->memoryPage()->table()->rows())
        lines[row->group().displayName] = row->secondLine();
    EXPECT_EQ(lines["Firefox"], QStringLiteral("waiting on memory 12% of the last 10 s"));
    EXPECT_EQ(lines["Slack"], QStringLiteral("1 process"));
    EXPECT_EQ(lines["Notes"], QStringLiteral("1 process"));
}

TEST(OomDashboard, TheLedgerSectionListsWhatLinuxEnded) {
    LedgerSection section;
    LedgerSummary summary;
    // A summary that isn't blank but has no ended applications must still give an empty list,
    // without a heading that counts zero.
    summary.stallsCaught = 1;
    EXPECT_TRUE(section.endedLines().isEmpty());
    section.setSummary(summary);
    EXPECT_TRUE(section.endedLines().isEmpty()) << "nothing ended: no line at all";

    // The entries differ in what decides their wording: 1536 MB is shown as 1.5 GB (1536 / 1024),
    // a size of 0 becomes "size unknown", and the one whose flag is false gets "(probably)" after
    // its name.
    summary.oomKills = {{790000000, "Firefox", 1536, "kernel", true, {10}},
                        {789990000, "Slack", 0, "systemd-oomd", true, {}},
                        {789980000, "Notes", 300, "snapshot", false, {30}}};
    section.setSummary(summary);
    const QStringList lines = section.endedLines();
    // One heading and one line for each of the three entries, in the order they were given.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Ended by Linux: 3 in the last 7 days"));
    // The time is built with the section's own startedText, so this checks which timestamp is used
    // and where it stands, not how a time is worded.
    EXPECT_EQ(lines[1],
              QStringLiteral("Firefox, 1.5 GB, ") + LedgerSection::startedText(790000000));
    EXPECT_EQ(lines[2],
              QStringLiteral("Slack, size unknown, ") + LedgerSection::startedText(789990000));
    EXPECT_EQ(lines[3],
              QStringLiteral("Notes (probably), 300 MB, ") + LedgerSection::startedText(789980000));

    // Setting a shorter summary must replace the earlier lines, so the count in the heading falls
    // from 3 to 1.
    summary.oomKills.resize(1);
    section.setSummary(summary);
    EXPECT_EQ(section.endedLines().front(), QStringLiteral("Ended by Linux: 1 in the last 7 days"));
}

}  // namespace oom_dashboard_test
}  // namespace tarnwick
