/*
 * Checks how memory advice becomes a desktop notification: first the title and body made from an
 * Advice, then the script line and argument vector that hand them to osascript. The tables send
 * hand-built advice through notification_for and compare exact strings. The script test fills in a
 * Notification directly, so it covers the script's escaping apart from the clean-up of the body.
 * The last tests cover quotes and control characters in text that comes from outside.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/daemon_notification.h"
#include "platform/osascript_notification.h"

namespace tarnwick {
namespace {

// Builds an Advice with just the fields these tests vary. Each label becomes an action with
// nothing else set.
Advice advice(Level level, std::string headline, std::vector<std::string> action_labels,
              std::vector<std::string> breakdown) {
    Advice a;
    a.level = level;
    a.headline = std::move(headline);
    for (auto& label : action_labels) {
        AdviceAction action;
        action.label = std::move(label);
        a.actions.push_back(std::move(action));
    }
    a.breakdown = std::move(breakdown);
    return a;
}

TEST(DaemonNotification, TitleAndBodyFromTheAdvice) {
    const std::string warn = "\xE2\x9A\xA0\xEF\xB8\x8F Memory Warning";
    const std::string critical = "\xF0\x9F\x9A\xA8 Memory Critical";
    struct Row {
        Advice advice;
        std::string title;
        std::string body;
    };
    // The body is the headline plus at most one detail: the first action's label or, with no
    // actions, the first breakdown entry. Newlines become " · ", so the trailing one in "line
    // two\n" meets the joining separator and gives " ·  · ".
    const std::vector<Row> rows = {
        {advice(Level::Warn, "Swap is filling", {"Quit Slack", "Quit Zoom"}, {"Slack 900 MB"}),
         warn, "Swap is filling · Quit Slack"},
        {advice(Level::Critical, "Memory is nearly gone", {}, {"Chrome 4.1 GB", "Xcode 2 GB"}),
         critical, "Memory is nearly gone · Chrome 4.1 GB"},
        {advice(Level::Critical, "Memory is nearly gone", {}, {}), critical,
         "Memory is nearly gone"},
        {advice(Level::Warn, "Quit \"Big App\" now", {"Quit \"Big App\""}, {}), warn,
         "Quit 'Big App' now · Quit 'Big App'"},
        {advice(Level::Warn, "line one\nline two\n", {"a\nb"}, {}), warn,
         "line one · line two ·  · a · b"},
        {advice(Level::Ok, "fine", {}, {}), "tarnwick", "fine"},
    };
    for (const Row& r : rows) {
        const Notification n = notification_for(r.advice);
        EXPECT_EQ(n.level, r.advice.level) << r.body;
        EXPECT_EQ(n.title, r.title) << r.body;
        EXPECT_EQ(n.body, r.body);
    }
}

TEST(DaemonNotification, OsascriptOneLiner) {
    const std::string warn = "\xE2\x9A\xA0\xEF\xB8\x8F Memory Warning";
    struct Row {
        std::string body;
        std::string script;
    };
    const std::vector<Row> rows = {
        {"Swap is filling · Quit Slack",
         "display notification \"Swap is filling · Quit Slack\" with title \"" + warn +
             "\" sound name \"Basso\""},
        {"", "display notification \"\" with title \"" + warn + "\" sound name \"Basso\""},
        // A backslash is doubled so that it cannot swallow the closing quote.
        {"C:\\Temp\\", "display notification \"C:\\\\Temp\\\\\" with title \"" + warn +
                           "\" sound name \"Basso\""},
    };
    for (const Row& r : rows) {
        const Notification n{Level::Warn, warn, r.body};
        EXPECT_EQ(osascript_notification_script(n), r.script);
        EXPECT_EQ(osascript_notification_command(n),
                  (std::vector<std::string>{"osascript", "-e", r.script}));
    }
}

TEST(DaemonNotification, QuotesInTheHeadlineNeverReachTheScriptUnescaped) {
    // The double quotes and the newline are replaced while the body is built, before any script
    // exists, so the only double quotes left in the script are its own delimiters.
    const Notification n = notification_for(advice(Level::Critical, "say \"hi\"\n\"bye\"", {}, {}));
    EXPECT_EQ(
        osascript_notification_script(n),
        "display notification \"say 'hi' · 'bye'\" with title \"\xF0\x9F\x9A\xA8 Memory Critical\" "
        "sound name \"Basso\"");
}

TEST(DaemonNotification, ControlCharactersFromProcessesAreNeutralised) {
    // ESC and the tab each become U+FFFD (EF BF BD), while the printable rest of the escape
    // sequence, "[2J", stays. C2 B7 is the middle dot.
    const Notification n = notification_for(advice(Level::Warn, "H", {"Quit \x1b[2Jx\ty"}, {}));
    EXPECT_EQ(n.body, "H \xC2\xB7 Quit \xEF\xBF\xBD[2Jx\xEF\xBF\xBDy");
}

}  // namespace
}  // namespace tarnwick
