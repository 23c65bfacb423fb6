/*
 * Tests how a status look becomes what the tray shows: its title and help strings, the pixels of
 * its rendered icon, and the item that hands the icon on. The drawing tests render into an image
 * and check single pixels or whole rows, so they depend on the layout and not on a stored picture.
 * The last two guard against costs that repeat with every refresh: memory that piles up, and icons
 * set again without need.
 */
#include "app/tray/status_icon.h"
#include "app/tray/status_item.h"
#include "testing/sanitizer.h"

#include <gtest/gtest.h>

#include <QFile>

#include <vector>

#include <cstdlib>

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
    // A level without text keeps its dot and the space after it, so the title is not empty.
    level.text.clear();
    EXPECT_EQ(level.title(), QStringLiteral("\u25CF "));
}

TEST(StatusIcon, TheDotIsDrawnInTheLevelColour) {
    for (const char* levelText : {"Ok", "Warn", "Critical", "Unknown"}) {
        const QColor colour = levelColor(QString::fromLatin1(levelText));
        // With text, the dot has to reach column 3 of 64. Without it only column 24, nearer the
        // centre, is checked, so a smaller dot passes too.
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
    EXPECT_EQ(levelColor(QStringLiteral("Unknown")), levelColor(QStringLiteral("Ok")));
}

TEST(StatusIcon, TheTextIsDrawnIntoTheDot) {
    const QColor colour = levelColor(QStringLiteral("Warn"));
    const QImage withText =
        renderStatusIcon({StatusLook::Kind::level, colour, QStringLiteral("69%"), {}}, 64);
    // Two spaces are text that is not empty yet has no visible glyphs. The test asks only that the
    // images differ, not where.
    const QImage without =
        renderStatusIcon({StatusLook::Kind::level, colour, QStringLiteral("  "), {}}, 64);
    EXPECT_NE(withText, without);
}

// The rows of `image` that hold pixels of the text colour.
int rowsWithInk(const QImage& image, const QColor& ink) {
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Mostly transparent pixels are left out, and each channel may differ by up to 59: for
            // an ink of 20 that admits 0 to 79. One matching pixel is enough for its row.
            if (c.alpha() > 200 && std::abs(c.red() - ink.red()) < 60 &&
                std::abs(c.green() - ink.green()) < 60 && std::abs(c.blue() - ink.blue()) < 60) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

TEST(StatusIcon, TheFigureFillsMostOfTheIconAtTwentyTwoPixels) {
    struct Row {
        const char* level;
        QString text;
        QColor ink;
    };
    // Each ink has to lie well away from its dot's colour, or the dot's own rows would be counted
    // as text.
    const std::vector<Row> rows = {
        {"Warn", QStringLiteral("1.6 GB"), QColor(20, 20, 20)},
        {"Ok", QStringLiteral("69%"), QColor(20, 20, 20)},
        {"Critical", QStringLiteral("12.4 GB"), QColor(Qt::white)},
    };
    for (const auto& row : rows) {
        const StatusLook look{
            StatusLook::Kind::level, levelColor(QString::fromLatin1(row.level)), row.text, {}};
        const QImage image = renderStatusIcon(look, 22);
        // Glyphs 8 pixels or more high read at a glance; the old drawing gave "1.6 GB" four.
        EXPECT_GE(rowsWithInk(image, row.ink), 8) << row.text.toStdString();
    }
}

TEST(StatusIcon, AFailedEngineShowsNaBesideTheGreyMark) {
    const StatusLook missing{
        StatusLook::Kind::missing, {}, {}, QStringLiteral("tarnwick engine not found")};
    const QImage image = renderStatusIcon(missing, 22);
    // Ink above, a clear row, and ink below: the mark, then the "n/a" under it.
    const auto rowIsClear = [&](int y) {
        for (int x = 0; x < image.width(); ++x) {
            // Alpha up to 40 still counts as clear, so faint smoothed edges do not hide the gap.
            if (image.pixelColor(x, y).alpha() > 40) return false;
        }
        return true;
    };
    int firstClear = -1;
    // Starts at row 4, so blank rows at the top are not taken for the gap, and ends at 17, which
    // leaves rows below for the text. The assertion after it stops the test, as -1 would make the
    // next search cover the whole image.
    for (int y = 4; y < 18 && firstClear < 0; ++y) {
        if (rowIsClear(y)) firstClear = y;
    }
    ASSERT_GE(firstClear, 0) << "no gap between the mark and the text";
    bool inkBelow = false;
    for (int y = firstClear + 1; y < image.height(); ++y) inkBelow = inkBelow || !rowIsClear(y);
    EXPECT_TRUE(inkBelow);
    EXPECT_EQ(missing.trayToolTip(), QStringLiteral("n/a \u00B7 tarnwick engine not found"));
}

TEST(StatusIcon, TheTrayToolTipCarriesTheFigureBeforeTheHoverText) {
    const StatusLook level{StatusLook::Kind::level, levelColor(QStringLiteral("Warn")),
                           QStringLiteral("69%"), QStringLiteral("Warn: Memory is tight")};
    EXPECT_EQ(level.trayToolTip(), QStringLiteral("69% \u00B7 Warn: Memory is tight"));
    StatusLook iconOnly = level;
    iconOnly.text.clear();
    EXPECT_EQ(iconOnly.trayToolTip(), QStringLiteral("Warn: Memory is tight"));
    StatusLook loading;
    loading.toolTip = QStringLiteral("Pellmark");
    EXPECT_EQ(loading.trayToolTip(), QStringLiteral("Pellmark"));
}

// Gives the process's anonymous resident memory, or -1 if the file or its line cannot be read. A
// line "RssAnon:   5120 kB" loses its 8-character label and yields 5120.
long anonymousKiB() {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("RssAnon:")) return line.mid(8).trimmed().split(' ')[0].toLong();
    }
    return -1;
}

TEST(StatusIcon, IconsAskedForAtTraySizeLeaveNothingBehind) {
    if (!testing::kMemoryFiguresMeaningful) {
        GTEST_SKIP() << "memory figures mean nothing under AddressSanitizer";
    }
    // What a tray does on every refresh: a new icon, and its pixmap at the tray's size. A
    // thousand of them, each a 22-pixel image of about 2 KiB, must not pile up anywhere.
    const auto once = [](int i) {
        const StatusLook look{StatusLook::Kind::level,
                              levelColor(QStringLiteral("Warn")),
                              QString::number(i % 100) + QLatin1Char('%'),
                              {}};
        return statusIcon(look).pixmap(QSize(22, 22)).size();
    };
    for (int i = 0; i < 50; ++i) once(i);  // the font and painter caches settle first
    const long before = anonymousKiB();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(once(i), QSize(22, 22));
    // One image of 22 by 22 pixels at 4 bytes is 1936 bytes, so a thousand kept ones would add
    // about 1890 KiB, far over this limit.
    EXPECT_LT(anonymousKiB() - before, 512);
}

TEST(StatusItem, TheSameLookShownAgainLeavesTheTrayIconAlone) {
    StatusItem item;
    const StatusLook warn{StatusLook::Kind::level, levelColor(QStringLiteral("Warn")),
                          QStringLiteral("69%"), QStringLiteral("Warn: tight")};
    item.show(warn);
    // QIcon has another cache key once a different icon is set, so an equal key shows that the
    // second call kept the first icon.
    const qint64 first = item.iconCacheKey();
    item.show(warn);
    EXPECT_EQ(item.iconCacheKey(), first);
    StatusLook changed = warn;
    changed.text = QStringLiteral("70%");
    item.show(changed);
    EXPECT_NE(item.iconCacheKey(), first);
    EXPECT_EQ(item.look(), changed);
}

}  // namespace
}  // namespace tarnwick
