/*
 * Checks the rules that turn engine consumers, kept profile names and ledger actions into the
 * lists and texts shown to the user. Nearly all tests are tables: a row holds the input and the
 * exact expected result, and a loop runs the function on it. The functions are called directly
 * with plain values, locales and time zones, so no application or settings file is needed.
 */
#include "app/settings/settings_rules.h"
#include "app/qt_text.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// Builds a consumer from the kind's text form, which consumerKindFrom turns into the enum value.
// Without a profile argument the field stays unset, which is a different input from an empty name;
// the tests use both.
EngineConsumer consumer(std::string name, std::string kind, double mb,
                        std::optional<std::string> profile = std::nullopt) {
    EngineConsumer c;
    c.name = std::move(name);
    c.kind = consumerKindFrom(kind);
    c.mb = mb;
    c.profile = std::move(profile);
    return c;
}

// The kind decides, not the presence of a profile name: Slack carries the profile "work" but is an
// app, so it is left out. For the repeated name "shared" the first entry stays with its 100 MB,
// though the second is larger, and the sizes are not added up.
TEST(SettingsRules, DetectedProfilesAreTheProfileConsumersOncePerNameSortedIgnoringCase) {
    struct Row {
        const char* what;
        std::vector<EngineConsumer> consumers;
        std::vector<DetectedProfile> expected;
    };
    const std::vector<Row> rows = {
        {"no consumers", {}, {}},
        {"browsers and apps are not profiles",
         {consumer("Google Chrome", "browser", 900), consumer("Slack", "app", 400, "work")},
         {}},
        {"all three profile kinds, sorted by name ignoring case",
         {consumer("Chromium", "one_off_profile", 1946, "zeta"),
          consumer("Google Chrome", "kept_profile", 300, "Alpha"),
          consumer("Brave Browser", "agent_profile", 1024, "beta")},
         {{"Alpha", "Google Chrome", 300},
          {"beta", "Brave Browser", 1024},
          {"zeta", "Chromium", 1946}}},
        {"an empty or missing profile name is left out",
         {consumer("Chromium", "one_off_profile", 10, ""),
          consumer("Chromium", "one_off_profile", 20)},
         {}},
        {"the first consumer of a repeated name wins",
         {consumer("Chromium", "one_off_profile", 100, "shared"),
          consumer("Google Chrome", "kept_profile", 900, "shared")},
         {{"shared", "Chromium", 100}}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(detectedProfiles(row.consumers), row.expected) << row.what;
    }
}

// Sizes turn into GB at 1024 MB: 1946 / 1024 is 1.9 GB. The unit is chosen before rounding, so
// 1023.6 is still below the limit and reads 1024 MB, not 1.0 GB.
TEST(SettingsRules, ProfileCaptionDropsTheWordBrowserAndShowsTheSize) {
    struct Row {
        DetectedProfile profile;
        QString expected;
    };
    const std::vector<Row> rows = {
        {{"p", "Brave Browser", 1946}, QStringLiteral("Brave \u00b7 1.9 GB")},
        {{"p", "Chromium", 512.4}, QStringLiteral("Chromium \u00b7 512 MB")},
        {{"p", "Google Chrome", 1023.6}, QStringLiteral("Google Chrome \u00b7 1024 MB")},
    };
    for (const auto& row : rows) EXPECT_EQ(profileCaption(row.profile), row.expected);
}

// The order of the other names must not change: a new name goes to the end, and keeping a name
// already in the list leaves the list as it was.
TEST(SettingsRules, KeepingAProfileAppendsItOnceAndReleasingItRemovesEveryCopy) {
    struct Row {
        QStringList kept;
        QString name;
        bool keep;
        QStringList expected;
    };
    const std::vector<Row> rows = {
        {{}, "a", true, {"a"}},
        {{"a", "b"}, "a", true, {"a", "b"}},
        {{"b"}, "a", true, {"b", "a"}},
        {{"a", "b", "a"}, "a", false, {"b"}},
        {{"b"}, "a", false, {"b"}},
        // Names are told apart exactly, as the engine compares them.
        {{"A"}, "a", false, {"A"}},
        // A profile with a folder part: kept by its label or, as older settings hold it, by its
        // folder name; releasing it removes both forms.
        {{"work"}, "profiles/work", true, {"work"}},
        {{}, "profiles/work", true, {"profiles/work"}},
        {{"work", "profiles/work", "other"}, "profiles/work", false, {"other"}},
        {{"other/work"}, "profiles/work", true, {"other/work", "profiles/work"}},
        {{"other/work"}, "profiles/work", false, {"other/work"}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(withProfileKept(row.kept, row.name, row.keep), row.expected)
            << row.name.toStdString() << " keep=" << row.keep;
    }
}

// The match works in one direction. A kept "work" covers the label "profiles/work", but a kept
// "profiles/work" does not cover the label "work", and neither "profiles" nor "other/work" covers
// "profiles/work". Case counts, and an empty label is not kept even when the list holds an empty
// entry.
TEST(SettingsRules, AProfileIsKeptByItsLabelOrItsFolderName) {
    const struct {
        QStringList kept;
        QString label;
        bool isKept;
    } rows[] = {
        {{"profiles/work"}, "profiles/work", true},
        {{"work"}, "profiles/work", true},
        {{"work"}, "work", true},
        {{"other/work"}, "profiles/work", false},
        {{"profiles"}, "profiles/work", false},
        {{"profiles/work"}, "work", false},
        {{"Work"}, "profiles/work", false},
        {{""}, "", false},
        {{}, "work", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(profileKeptIn(row.kept, row.label), row.isKept)
            << row.kept.join(",").toStdString() << " / " << row.label.toStdString();
    }
}

// A measured amount replaces the estimate and changes the wording from "About" to "freed": with
// 300 estimated and 1228.8 measured, the text is 1228.8 / 1024 = 1.2 GB freed. A measured 0.0 is
// still a measurement, so the menu row says "0 MB freed". The singular "process" is for exactly
// one pid; zero takes the plural.
TEST(SettingsRules, ActivityRowTexts) {
    struct Row {
        std::string source;
        std::vector<std::int32_t> pids;
        std::int64_t estimatedMB;
        std::optional<double> measuredMB;
        QString actor;
        QString amount;
    };
    const std::vector<Row> rows = {
        {"autopilot",
         {10, 11, 12},
         1946,
         std::nullopt,
         QStringLiteral("Autopilot"),
         QStringLiteral("3 processes \u00b7 About 1.9 GB")},
        {"notification",
         {10},
         300,
         std::nullopt,
         QStringLiteral("You, from a notification"),
         QStringLiteral("1 process \u00b7 About 300 MB")},
        {"dashboard",
         {10, 11},
         300,
         1228.8,
         QStringLiteral("You"),
         QStringLiteral("2 processes \u00b7 1.2 GB freed")},
        {"menu",
         {},
         0,
         0.0,
         QStringLiteral("You"),
         QStringLiteral("0 processes \u00b7 0 MB freed")},
    };
    for (const auto& row : rows) {
        LedgerAction action;
        action.source = row.source;
        action.pids = row.pids;
        action.estimatedReclaimMB = row.estimatedMB;
        action.measuredFreedMB = row.measuredMB;
        // The actor depends on the source alone, and both "dashboard" and "menu" give "You".
        EXPECT_EQ(activityActorText(row.source), row.actor) << row.source;
        EXPECT_EQ(activityAmountText(action), row.amount) << row.source;
    }
}

TEST(SettingsRules, ActivityTimeIsTheAbbreviatedDateAndShortTimeOfTheLocale) {
    // 2026-12-13 23:54:00 UTC, in seconds since 2001.
    LedgerAction action;
    // Both numbers are Unix seconds, and 978307200 is the start of 2001 in UTC. The difference,
    // 818898840, is what the ledger action holds.
    action.at = 1797206040.0 - 978307200.0;
    struct Row {
        QLocale locale;
        QTimeZone zone;
        QString expected;
    };
    // The zone one hour ahead of UTC turns 23:54 into 00:54 of the next day, so the date as well
    // as the time must be worked out in the given zone.
    const std::vector<Row> rows = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc(),
         QStringLiteral("Dec 13, 2026, 11:54\u202fPM")},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QTimeZone::utc(),
         QStringLiteral("13 Dec 2026, 23:54")},
        {QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone(3600),
         QStringLiteral("Dec 14, 2026, 12:54\u202fAM")},
        // The C locale's short time has seconds; a row shows minutes.
        {QLocale::c(), QTimeZone::utc(), QStringLiteral("13 Dec 2026, 23:54")},
    };
    for (const auto& row : rows) {
        QString text = activityTimeText(action, row.locale, row.zone);
        // Locale data differs in the space before AM/PM; either is fine.
        text.replace(QLatin1Char(' '), QChar(0x202f));
        // The expected text goes through the same replacement. It changes every plain space on
        // both sides, not just the one before AM or PM, so all other differences still show.
        QString expected = row.expected;
        expected.replace(QLatin1Char(' '), QChar(0x202f));
        EXPECT_EQ(text, expected) << row.locale.name().toStdString();
    }
}

// Every page shows dates one way (the activity list, the ledger, the History page): the rule
// above, with the year left out where the page speaks of the last days.
TEST(SettingsRules, DatesWithoutTheYearKeepTheLocalesOrder) {
    // The 7 seconds are there to be dropped: the expected texts end at the minute.
    const QDateTime at(QDate(2026, 12, 13), QTime(23, 54, 7), QTimeZone::utc());
    struct Row {
        QLocale locale;
        QString date, dateTime;
    };
    const std::vector<Row> rows = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Dec 13"),
         QStringLiteral("Dec 13, 11:54\u202fPM")},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QStringLiteral("13 Dec"),
         QStringLiteral("13 Dec, 23:54")},
        {QLocale::c(), QStringLiteral("13 Dec"), QStringLiteral("13 Dec, 23:54")},
    };
    for (const auto& row : rows) {
        // The last argument, false, leaves out the year. Day and month keep the order of the
        // locale, "Dec 13" or "13 Dec". A date alone has no AM or PM, so its spaces are compared
        // as they are.
        EXPECT_EQ(shownDate(at.date(), row.locale, false), row.date);
        QString text = shownDateTime(at, row.locale, false);
        text.replace(QLatin1Char(' '), QChar(0x202f));
        QString expected = row.dateTime;
        expected.replace(QLatin1Char(' '), QChar(0x202f));
        EXPECT_EQ(text, expected) << row.locale.name().toStdString();
    }
}

// The result is sorted by name and not in the order of the input: Firefox comes first although
// Google Chrome leads the list. The two Google Chrome entries become one name, while the Chromium
// profile and the Slack app are not of the browser kind and drop out.
TEST(SettingsRules, RunningBrowsersAreTheBrowserConsumersByNameOnce) {
    const std::vector<EngineConsumer> consumers = {
        consumer("Google Chrome", "browser", 900),
        consumer("Firefox", "browser", 700),
        consumer("Google Chrome", "browser", 100),
        consumer("Chromium", "one_off_profile", 100, "x"),
        consumer("Slack", "app", 400),
    };
    EXPECT_EQ(runningBrowserNames(consumers),
              (QStringList{QStringLiteral("Firefox"), QStringLiteral("Google Chrome")}));
    EXPECT_TRUE(runningBrowserNames({}).isEmpty());
}

}  // namespace
}  // namespace tarnwick
