/*
 * Pins down how AppSettings fills itself from a settings file and how its setters write back. The
 * tests start from a fresh or hand-written temporary file, build an AppSettings on temp.defaults()
 * and compare its getters. The persistence tests go from a setter through temp.nextRun() to a
 * second AppSettings, so the values are read by an object that never saw the setters.
 */
#include "app_settings.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "support/temp_settings.h"

namespace tarnwick {
namespace {

TEST(AppSettings, FreshInstallationHasTheDefaults) {
    test::TempSettings temp;
    AppSettings settings(temp.defaults());
    EXPECT_TRUE(settings.notificationsEnabled());
    EXPECT_FALSE(settings.criticalNotificationsOnly());
    EXPECT_TRUE(settings.keptProfileNames().isEmpty());
    EXPECT_EQ(settings.menuBarDisplay(), MenuBarDisplay::memoryUsed);
}

TEST(AppSettings, WrongTypesInTheFileFallBackToEachFieldsDefault) {
    struct Row {
        const char* file;
        bool notifications;
        bool criticalOnly;
        MenuBarDisplay display;
    };
    // Each row is a raw file and the three values it must give. An unusable value falls back
    // alone: in the third row 7 is no boolean, so criticalNotificationsOnly reads false, its
    // default. The false/true row and the diskSpill row hold usable values and show that the
    // fallback does not swallow those.
    const std::vector<Row> rows = {
        {"[General]\nnotificationsEnabled=banana\n", true, false, MenuBarDisplay::memoryUsed},
        {"[General]\nnotificationsEnabled=false\ncriticalNotificationsOnly=true\n", false, true,
         MenuBarDisplay::memoryUsed},
        {"[General]\nnotificationsEnabled=1\ncriticalNotificationsOnly=7\n", true, false,
         MenuBarDisplay::memoryUsed},
        {"[General]\nmenuBarDisplay=sparkles\n", true, false, MenuBarDisplay::memoryUsed},
        {"[General]\nmenuBarDisplay=diskSpill\n", true, false, MenuBarDisplay::diskSpill},
        {"[General]\nmenuBarDisplay=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n", true, false,
         MenuBarDisplay::memoryUsed},
        {"not an ini file at all \x01\x02", true, false, MenuBarDisplay::memoryUsed},
    };
    for (const auto& row : rows) {
        test::TempSettings temp;
        temp.replaceFile(row.file);
        AppSettings settings(temp.defaults());
        EXPECT_EQ(settings.notificationsEnabled(), row.notifications) << row.file;
        EXPECT_EQ(settings.criticalNotificationsOnly(), row.criticalOnly) << row.file;
        EXPECT_EQ(settings.menuBarDisplay(), row.display) << row.file;
    }
}

TEST(AppSettings, ChangesAreWrittenAtOnceAndReadBackByTheNextRun) {
    test::TempSettings temp;
    {
        AppSettings settings(temp.defaults());
        QSignalSpy displaySpy(&settings, &AppSettings::menuBarDisplayChanged);
        settings.setNotificationsEnabled(false);
        settings.setCriticalNotificationsOnly(true);
        // The comma inside the first name checks that a name is not split in two when the list is
        // stored.
        settings.setKeptProfileNames({QStringLiteral("Work, old"), QStringLiteral("Agent")});
        // The default is memoryUsed, so this is a real change and must emit exactly one signal.
        settings.setMenuBarDisplay(MenuBarDisplay::iconOnly);
        EXPECT_EQ(displaySpy.count(), 1);
    }
    temp.nextRun();
    AppSettings again(temp.defaults());
    EXPECT_FALSE(again.notificationsEnabled());
    EXPECT_TRUE(again.criticalNotificationsOnly());
    EXPECT_EQ(again.keptProfileNames(),
              (QStringList{QStringLiteral("Work, old"), QStringLiteral("Agent")}));
    EXPECT_EQ(again.menuBarDisplay(), MenuBarDisplay::iconOnly);
}

TEST(AppSettings, OneKeptProfileSurvivesTheFileAsAList) {
    test::TempSettings temp;
    AppSettings(temp.defaults()).setKeptProfileNames({QStringLiteral("Solo")});
    temp.nextRun();
    EXPECT_EQ(AppSettings(temp.defaults()).keptProfileNames(), QStringList{QStringLiteral("Solo")});
}

TEST(AppSettings, KeptProfileTextIsSplitPerLineTrimmedAndBlankLinesDropped) {
    struct Row {
        QString text;
        QStringList names;
    };
    // The second row mixes CR LF, a lone CR, U+2028, U+2029 and U+0085 and must give six names, a
    // to f. Duplicates stay, and a text of nothing but white space gives an empty list.
    const std::vector<Row> rows = {
        {QStringLiteral("  Work  \n\n   Agent 2 \n"), {QStringLiteral("Work"), QStringLiteral("Agent 2")}},
        {QStringLiteral("a\r\nb\rc\u2028d\u2029e\u0085f"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
          QStringLiteral("e"), QStringLiteral("f")}},
        {QStringLiteral("same\nsame"), {QStringLiteral("same"), QStringLiteral("same")}},
        {QStringLiteral(" \n\t\n"), {}},
    };
    for (const auto& row : rows) {
        test::TempSettings temp;
        AppSettings settings(temp.defaults());
        settings.setKeptProfileText(row.text);
        EXPECT_EQ(settings.keptProfileNames(), row.names) << row.text.toStdString();
        // The text getter returns the cleaned names joined by newlines, not the input: the first
        // row comes back as Work and Agent 2 on two lines.
        EXPECT_EQ(settings.keptProfileText(), row.names.join(QLatin1Char('\n')));
    }
}

}  // namespace
}  // namespace tarnwick
