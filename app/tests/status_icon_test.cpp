/*
 * Checks the tray look in its two forms: the title string and the drawn image. Titles are compared
 * literally, and images are sampled at a few pixels or compared whole, so no reference pictures
 * are needed.
 */
#include "app/tray/status_icon.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(StatusIcon, TitlesOfTheThreeForms) {
    StatusLook loading;
    EXPECT_EQ(loading.title(), QStringLiteral("\u2026"));
    StatusLook missing{StatusLook::Kind::missing, {}, {}, {}};
    EXPECT_EQ(missing.title(), QStringLiteral("\u26A0\uFE0E n/a"));
    StatusLook level{
        StatusLook::Kind::level, levelColor(QStringLiteral("Warn")), QStringLiteral("69%"), {}};
    EXPECT_EQ(level.title(), QStringLiteral("\u25CF 69%"));
    // Without text the dot keeps its trailing space, so callers that want the bare dot have to
    // trim.
    level.text.clear();
    EXPECT_EQ(level.title(), QStringLiteral("\u25CF "));
}

TEST(StatusIcon, TheDotIsDrawnInTheLevelColour) {
    for (const char* levelText : {"Ok", "Warn", "Critical", "Unknown"}) {
        const QColor colour = levelColor(QString::fromLatin1(levelText));
        for (const QString& text : {QStringLiteral("69%"), QString()}) {
            StatusLook look{StatusLook::Kind::level, colour, text, {}};
            const QImage image = renderStatusIcon(look, 64);
            // Left of the centre, inside the dot and clear of the text.
            const QColor sampled = image.pixelColor(text.isEmpty() ? 24 : 3, 32);
            EXPECT_EQ(sampled.rgb(), colour.rgb()) << levelText;
            EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "corners stay transparent";
        }
    }
    EXPECT_NE(levelColor(QStringLiteral("Warn")), levelColor(QStringLiteral("Critical")));
    // A level that is not recognised falls back to the Ok colour.
    EXPECT_EQ(levelColor(QStringLiteral("Unknown")), levelColor(QStringLiteral("Ok")));
}

TEST(StatusIcon, TheTextIsDrawnIntoTheDot) {
    const QColor colour = levelColor(QStringLiteral("Warn"));
    const QImage withText =
        renderStatusIcon({StatusLook::Kind::level, colour, QStringLiteral("69%"), {}}, 64);
    // Blank but not empty, so both looks carry a text and differ only in what it draws.
    const QImage without =
        renderStatusIcon({StatusLook::Kind::level, colour, QStringLiteral("  "), {}}, 64);
    EXPECT_NE(withText, without);
}

}  // namespace
}  // namespace tarnwick
