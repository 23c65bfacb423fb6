/*
 * Checks the short texts of the incident ledger, from plain durations and sizes up to the cells
 * built from a whole incident and its actions.
 */
#include <gtest/gtest.h>

#include "dashboard/ledger_texts.h"

namespace tarnwick {
namespace {

TEST(LedgerTexts, DurationsFiguresAndCells) {
    // Durations are cut, not rounded (59.9 gives 59 sec, 150 gives 2 min), stay in minutes past an
    // hour, and clamp negatives to zero.
    const std::vector<std::pair<double, std::string>> durations = {
        {0, "0 sec"},     {59.9, "59 sec"},  {60, "1 min"}, {150, "2 min"},
        {3599, "59 min"}, {7200, "120 min"}, {-3, "0 sec"},
    };
    for (const auto& [seconds, text] : durations) EXPECT_EQ(LedgerTexts::duration(seconds), text);

    EXPECT_EQ(LedgerTexts::medianRecovery(std::nullopt), "In progress");
    EXPECT_EQ(LedgerTexts::medianRecovery(90), "1 min");
    EXPECT_EQ(LedgerTexts::freedGB(0), "0.0 GB");
    EXPECT_EQ(LedgerTexts::freedGB(1536), "1.5 GB");
    EXPECT_EQ(LedgerTexts::peakSwap(41.6), "42% swap");

    StallIncident open;
    open.start = 100;
    EXPECT_EQ(LedgerTexts::recovery(open), "Open");
    EXPECT_EQ(LedgerTexts::closedText(open), "No action taken");

    StallIncident closed = open;
    // The first action is at 130, so recovery is 250 - 130 = 120 seconds, shown as "2 min".
    closed.end = 250;
    LedgerAction a;
    a.at = 130;
    a.label = "Quit Slack";
    LedgerAction b = a;
    b.label = "Close one-off browser profile bot-7";
    closed.actions = {a, b};
    EXPECT_EQ(LedgerTexts::recovery(closed), "2 min") << "from the first action to the end";
    EXPECT_EQ(LedgerTexts::closedText(closed), "Quit Slack, Close one-off browser profile bot-7");
}

}  // namespace
}  // namespace tarnwick
