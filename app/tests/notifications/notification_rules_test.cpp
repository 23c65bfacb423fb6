/*
 * Feeds decoded snapshots and chosen times to the rules that decide when to notify, and checks
 * both the decision and its wording. A PressureRule carries its state from one evaluate() to the
 * next: it follows the level, and the caller sets lastNotificationAt after a notice. leakNotices()
 * is given the growth readings and the times of earlier notices with each call. Time is a plain
 * value passed in, so the limits can be tested one second on either side.
 */
#include "app/notifications/notification_rules.h"

#include <gtest/gtest.h>

#include "core/snapshot/snapshot_decoder.h"
#include "support/snapshot_documents.h"

namespace tarnwick {
namespace {

// The level goes in as plain text, so an unknown one such as "Sideways" can be tried too. The
// action stays the same, which leaves the level as the thing that drives the rule.
EngineSnapshot atLevel(const std::string& level) {
    return decode(
        test::Document().level(level, level + " headline").action("Quit Slack", {10}, 900));
}

TEST(PressureRule, RisesNotifyFallsDoNotAndHighLevelsRepeatEvery15Minutes) {
    using namespace std::chrono;
    struct Step {
        std::string level;
        seconds after;  // since the previous step
        bool enabled;
        bool criticalOnly;
        bool notifies;
    };
    // One run through the rules; the rule keeps its state from step to step.
    const std::vector<Step> steps = {
        {"Ok", 0s, true, false, false},
        {"Warn", 5s, true, false, true},       // a rise
        {"Warn", 5s, true, false, false},      // stays, within 15 minutes
        {"Warn", 894s, true, false, false},    // 899 s after the notification
        {"Warn", 1s, true, false, true},       // 900 s: repeat
        {"Critical", 5s, true, false, true},   // a rise
        {"Warn", 5s, true, false, false},      // a fall
        {"Sideways", 5s, true, false, false},  // not a level: nothing changes
        {"Warn", 5s, true, false, false},      // still Warn, no repeat yet
        {"Ok", 5s, true, true, false},
        {"Warn", 5s, true, true, false},     // only critical: Warn does not notify...
        {"Critical", 5s, true, true, true},  // ...but the rise to Critical does
        {"Ok", 5s, false, false, false},
        {"Critical", 5s, false, false, false},  // notifications off: the level is still followed
        {"Critical", 1000s, true, false,
         true},  // on again during a long Critical: the repeat falls due
    };
    PressureRule rule;
    WallTime now{seconds(1'800'000'000)};
    // In the last step the level was already Critical, so it is no rise. It notifies because 5 + 5
    // + 1000 = 1010 s have passed since the last notification, more than the 900 s of the repeat.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& step = steps[i];
        now += step.after;
        const auto notice =
            rule.evaluate(atLevel(step.level), step.enabled, step.criticalOnly, now);
        EXPECT_EQ(notice.has_value(), step.notifies) << "step " << i << " " << step.level;
        // Set just when a notice came, because the 15 minutes count from the last notification and
        // not from the last evaluation.
        if (notice) rule.lastNotificationAt = now;
    }
}

TEST(PressureRule, TheNoticeOffersTheFirstActionThatEndsProcesses) {
    PressureRule rule;
    const WallTime now{std::chrono::seconds(1'800'000'000)};
    // The guide comes first but has no processes, so it is passed over. The next action has three
    // and supplies both the body text and the attached action.
    const auto withAction =
        rule.evaluate(decode(test::Document()
                                 .level("Warn", "Swap is filling up")
                                 .action("Close tabs", {}, 0, "guide")
                                 .action("Quit Slack (3 processes)", {1, 2, 3}, 900, "quit")
                                 .action("Quit Zoom", {4}, 100)),
                      true, false, now);
    ASSERT_TRUE(withAction);
    EXPECT_EQ(withAction->title, QStringLiteral("Swap is filling up"));
    EXPECT_EQ(withAction->body,
              QStringLiteral("Quit Slack (3 processes), estimated to free ~900 MB."));
    ASSERT_TRUE(withAction->action);
    EXPECT_EQ(withAction->action->label, "Quit Slack (3 processes)");

    // A new rule, so the result does not depend on the Warn that the first one has already seen.
    PressureRule fresh;
    const auto guidesOnly = fresh.evaluate(
        decode(test::Document().level("Critical", "Bad").action("Close tabs", {}, 0, "guide")),
        true, false, now);
    ASSERT_TRUE(guidesOnly);
    // Without an action that ends processes the notice still goes out, with a general text and
    // nothing attached.
    EXPECT_EQ(guidesOnly->body, QStringLiteral("Open Pellmark to review the recovery steps."));
    EXPECT_FALSE(guidesOnly->action);
}

TEST(LeakNotices, OnlyNamedGroupsPastTheirCooldownAreAnnounced) {
    using namespace std::chrono;
    const WallTime now{seconds(1'800'000'000)};
    const auto snapshot = decode(test::Document()
                                     .consumer("node", "app", 2000, {10})
                                     .consumer("Brave Browser", "browser", 900, {20}, "Work"));
    // A key is the name and the profile joined by a bar, so node without a profile becomes
    // "node|". The group "gone|" has a reading but no consumer in the snapshot, so there is no
    // name to announce and it is left out of both results.
    std::map<std::string, GrowthReading> readings = {
        {"node|", {"node|", 600, 5, 120}},
        {"Brave Browser|Work", {"Brave Browser|Work", 1536, 29.6, 50}},
        {"gone|", {"gone|", 900, 10, 90}},
    };
    // 1799 s is one second short of the 30 minute cooldown, so the browser stays silent here; with
    // 1800 s, further down, it is announced again. node has no entry, so nothing holds it back.
    const std::map<std::string, WallTime> last = {{"Brave Browser|Work", now - seconds(1799)}};
    const auto notices = leakNotices(snapshot, readings, last, now);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].id, "node|");
    // The title uses a display name and not the raw one: "node" is shown as "Node.js tools".
    EXPECT_EQ(notices[0].title, QStringLiteral("Node.js tools keeps growing"));
    EXPECT_EQ(notices[0].body, QStringLiteral("grew 600 MB in 5 min"));

    const std::map<std::string, WallTime> older = {{"Brave Browser|Work", now - seconds(1800)}};
    const auto later = leakNotices(snapshot, readings, older, now);
    ASSERT_EQ(later.size(), 2u);
    // The browser comes first although the snapshot lists node first, so the order of the notices
    // is not that of the consumers.
    EXPECT_EQ(later[0].title, QStringLiteral("Brave \u00B7 Work keeps growing"));
    // 1536 MB is shown as 1.5 GB, and 29.6 minutes are rounded to 30.
    EXPECT_EQ(later[0].body, QStringLiteral("grew 1.5 GB in 30 min"));
}

}  // namespace
}  // namespace tarnwick
