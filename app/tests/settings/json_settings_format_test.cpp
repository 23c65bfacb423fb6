/*
 * Checks that settings keep their value and their kind through a save and a load. The first two
 * tests drive writeJsonSettings and readJsonSettings over an in-memory buffer, with good and with
 * malformed input. The last goes through QSettingsStore, with a first store destroyed before a
 * second one reads the same settings back.
 */
#include "app/settings/json_settings_format.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>

#include "app/settings/qsettings_store.h"
#include "support/temp_settings.h"

namespace tarnwick {
namespace {

TEST(JsonSettingsFormat, EveryKindTheApplicationStoresComesBackAsItWent) {
    QSettings::SettingsMap written;
    // The odd 123 milliseconds would be lost by a format that kept whole seconds.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'800'000'000'123, Qt::UTC);
    written.insert(QStringLiteral("flag"), true);
    // The same number goes in as an integer and as a double, because JSON has a single number
    // type. A writer that printed both as a bare 60 would fail one of the typeId checks below.
    written.insert(QStringLiteral("count"), QVariant::fromValue<qlonglong>(60));
    written.insert(QStringLiteral("ratio"), 60.0);
    written.insert(QStringLiteral("text"), QStringLiteral("true"));
    written.insert(QStringLiteral("one"), QStringList{QStringLiteral("Solo")});
    written.insert(QStringLiteral("none"), QStringList{});
    written.insert(QStringLiteral("when"), when);
    // The length is given because the bytes begin with a zero, where a plain C string would end: 2
    // control bytes and the 8 letters of "geometry" make 10.
    written.insert(QStringLiteral("frame"), QByteArray("\x00\x01geometry", 10));
    written.insert(QStringLiteral("byKey"), QVariantMap{{QStringLiteral("812,900"), when}});

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeJsonSettings(buffer, written));
    // Reopening puts the read position back at the start of the bytes just written.
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    QSettings::SettingsMap read;
    ASSERT_TRUE(readJsonSettings(buffer, read));

    EXPECT_EQ(read.value(QStringLiteral("flag")).typeId(), QMetaType::Bool);
    EXPECT_EQ(read.value(QStringLiteral("count")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(read.value(QStringLiteral("ratio")).typeId(), QMetaType::Double);
    EXPECT_EQ(read.value(QStringLiteral("text")).typeId(), QMetaType::QString);
    EXPECT_EQ(read.value(QStringLiteral("one")), QVariant(QStringList{QStringLiteral("Solo")}));
    EXPECT_EQ(read.value(QStringLiteral("none")).typeId(), QMetaType::QStringList);
    EXPECT_EQ(read.value(QStringLiteral("when")).toDateTime(), when);
    EXPECT_EQ(read.value(QStringLiteral("frame")).toByteArray(),
              QByteArray("\x00\x01geometry", 10));
    EXPECT_EQ(
        read.value(QStringLiteral("byKey")).toMap().value(QStringLiteral("812,900")).toDateTime(),
        when);
}

// The inputs fail in different ways: valid JSON with an array on top, an object cut short, and
// bytes that are not UTF-8.
TEST(JsonSettingsFormat, AFileThatIsNotAnObjectIsRefused) {
    for (const QByteArray& text :
         {QByteArray("[1]"), QByteArray("{\"a\": "), QByteArray("\xff\xfe")}) {
        QBuffer buffer;
        buffer.setData(text);
        buffer.open(QIODevice::ReadOnly);
        QSettings::SettingsMap read;
        EXPECT_FALSE(readJsonSettings(buffer, read)) << text.constData();
    }
}

TEST(QSettingsStore, TheTabSweepersValuesKeepTheirKindAcrossRuns) {
    test::TempSettings temp;
    {
        QSettingsStore store(temp.defaults());
        store.setValue("tabCleanupEnabled", true);
        store.setValue("tabCleanupIdleMinutes", std::int64_t{90});
        store.setValue("ratio", 1.5);
        store.setValue("name", std::string("true"));
        store.setValue("tabCleanupNeverCloseHosts", std::vector<std::string>{"mail.example.com"});
        store.setValue("gone", true);
        store.remove("gone");
    }
    // The first store must be out of scope by now, so that the values below come from what was
    // saved.
    temp.nextRun();
    QSettingsStore store(temp.defaults());
    EXPECT_EQ(store.value("tabCleanupEnabled"), SettingValue(true));
    EXPECT_EQ(store.value("tabCleanupIdleMinutes"), SettingValue(std::int64_t{90}));
    EXPECT_EQ(store.value("ratio"), SettingValue(1.5));
    EXPECT_EQ(store.value("name"), SettingValue(std::string("true")));
    EXPECT_EQ(store.value("tabCleanupNeverCloseHosts"),
              SettingValue(std::vector<std::string>{"mail.example.com"}));
    EXPECT_EQ(store.value("gone"), std::nullopt);
    EXPECT_EQ(store.value("absent"), std::nullopt);
}

}  // namespace
}  // namespace tarnwick
