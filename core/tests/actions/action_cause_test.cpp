/*
 * Checks how the cause of an action is described, built and stored as JSON. Input events become
 * short texts, those texts go into the causes made by the factory functions, and the causes are
 * then written to JSON and read back. Most cases are table rows whose name is printed on failure,
 * and time is passed in as a number, so no clock is involved.
 */
#include <gtest/gtest.h>

#include "actions/action_cause.h"

namespace tarnwick {
namespace {

// The defaults give an event with key code 0 and no source, so a row spells out only what matters
// to it.
InputEvent event(int type, double timestamp, std::int64_t keyCode = 0,
                 std::optional<EventSource> source = {}) {
    return InputEvent{type, timestamp, keyCode, source};
}

TEST(ActionCause, DescribesInputEvents) {
    struct Row {
        const char* name;
        std::optional<InputEvent> event;
        double now;
        std::string expected;
    };
    // Age is now minus timestamp with two decimals: 10 - 9.88 gives "0.12s". A timestamp of 11
    // would give -1 and is expected as 0.00. The key code appears for types 10 and 11 only, and a
    // source adds its pid unless that pid is 0.
    const std::vector<Row> rows = {
        {"no event", std::nullopt, 10, "none"},
        {"left click", event(1, 9.88, 0), 10, "mouse age 0.12s"},
        {"right mouse up", event(4, 9.5), 10, "mouse age 0.50s"},
        {"other mouse down", event(25, 10), 10, "mouse age 0.00s"},
        {"key down", event(10, 9.5, 36), 10, "key 36 age 0.50s"},
        {"key up", event(11, 8, 53), 10, "key 53 age 2.00s"},
        {"scroll wheel", event(22, 9), 10, "event type 22 age 1.00s"},
        {"timestamp after now", event(1, 11), 10, "mouse age 0.00s"},
        {"posted by a program", event(10, 9.5, 36, EventSource{812, 1}), 10,
         "key 36 age 0.50s posted by pid 812"},
        {"window-server event from the hardware", event(1, 9.5, 0, EventSource{0, 1}), 10,
         "mouse age 0.50s"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ActionCause::describe(row.event, row.now), row.expected) << row.name;
}

TEST(ActionCause, Constructors) {
    // Half a second before the time 10 passed below, hence "mouse age 0.50s" in the rows that use
    // it.
    const auto click = std::optional<InputEvent>(event(1, 9.5));
    struct Row {
        const char* name;
        ActionCause cause;
        ActionCause expected;
    };
    using T = ActionCause::Trigger;
    // The button name depends on both the sheet and the response: 1002 means "Force quit" for
    // closeAction, but removeApp has no such choice and falls back to "Cancel". The raw response
    // is kept even then. Autopilot and notification causes take no event, so their input text is
    // fixed.
    const std::vector<Row> rows = {
        {"removal confirmed",
         ActionCause::sheet(DashboardConfirm::removeApp, 1001, click, "com.example.term", 10),
         {T::sheetButton, 1001, "Delete", "mouse age 0.50s", "com.example.term"}},
        {"removal cancelled",
         ActionCause::sheet(DashboardConfirm::removeApp, 1000, std::nullopt, "none", 10),
         {T::sheetButton, 1000, "Cancel", "none", "none"}},
        {"out of range response",
         ActionCause::sheet(DashboardConfirm::removeApp, 1002, std::nullopt, "none", 10),
         {T::sheetButton, 1002, "Cancel", "none", "none"}},
        {"force quit",
         ActionCause::sheet(DashboardConfirm::closeAction, 1002, std::nullopt, "none", 10),
         {T::sheetButton, 1002, "Force quit", "none", "none"}},
        {"autopilot",
         ActionCause::autopilot("com.example.app"),
         {T::autopilot, std::nullopt, std::nullopt, "none", "com.example.app"}},
        {"menu",
         ActionCause::menu(click, "none", 10),
         {T::menu, std::nullopt, std::nullopt, "mouse age 0.50s", "none"}},
        {"notification",
         ActionCause::notification("FREE", "none"),
         {T::notification, std::nullopt, "FREE", "notification", "none"}},
        {"row button",
         ActionCause::rowButton("Stop", click, "none", 10),
         {T::rowButton, std::nullopt, "Stop", "mouse age 0.50s", "none"}},
    };
    for (const auto& row : rows) EXPECT_EQ(row.cause, row.expected) << row.name;
}

TEST(ActionCause, JsonRoundTripsAndRejectsBadInput) {
    for (const auto& cause :
         {ActionCause::autopilot("none"), ActionCause::notification("FREE", "com.x"),
          ActionCause::sheet(DashboardConfirm::stopBackground, 1002, std::nullopt, "none", 0),
          ActionCause::rowButton("Stop", std::nullopt, "none", 0)}) {
        EXPECT_EQ(ActionCause::fromJson(cause.toJson()), cause);
        // Going through text matters as well, because a parsed number may be held under a
        // different JSON number type than the one toJson stored.
        EXPECT_EQ(ActionCause::fromJson(nlohmann::json::parse(cause.toJson().dump())), cause);
    }
    // The default nlohmann object sorts its keys, so the dump can be compared as one exact string.
    EXPECT_EQ(ActionCause::autopilot("none").toJson().dump(),
              R"({"frontmostApp":"none","input":"none","trigger":"autopilot"})")
        << "absent optionals leave no keys";
    EXPECT_EQ(
        ActionCause::fromJson(nlohmann::json::parse(
            R"({"trigger":"menu","input":"none","frontmostApp":"none","alertResponse":null,"extra":1})")),
        ActionCause::menu(std::nullopt, "none", 0))
        << "null optionals and unknown keys are fine";

    // Each text is valid JSON with one thing wrong: an unknown or wrongly cased trigger, a missing
    // field, a wrong type, or an array instead of an object. 1001.5 must not be rounded, and
    // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit integer.
    const std::vector<std::string> bad = {
        R"({"trigger":"keyboard","input":"none","frontmostApp":"none"})",
        R"({"trigger":"Menu","input":"none","frontmostApp":"none"})",
        R"({"input":"none","frontmostApp":"none"})",
        R"({"trigger":"menu","frontmostApp":"none"})",
        R"({"trigger":"menu","input":"none"})",
        R"({"trigger":"menu","input":1,"frontmostApp":"none"})",
        R"({"trigger":"menu","input":"none","frontmostApp":"none","alertResponse":"1001"})",
        R"({"trigger":"menu","input":"none","frontmostApp":"none","alertResponse":1001.5})",
        R"({"trigger":"menu","input":"none","frontmostApp":"none","alertResponse":18446744073709551615})",
        R"({"trigger":"menu","input":"none","frontmostApp":"none","button":7})",
        R"(["menu"])",
    };
    // parse throws on malformed text, so a nullopt here comes from the field checks and not from
    // the parser.
    for (const auto& text : bad)
        EXPECT_EQ(ActionCause::fromJson(nlohmann::json::parse(text)), std::nullopt) << text;
    // The stored spelling has an underscore, unlike the enumerator, so renaming either one must
    // not change the text in existing records.
    EXPECT_EQ(parseTrigger("row_button"), ActionCause::Trigger::rowButton);
}

}  // namespace
}  // namespace tarnwick
