/*
 * Checks the history page end to end over a database filled with a month of samples. The fixture
 * writes the database, starts the service on it and shows the page, all on one fake clock, so
 * writer and reader agree on the present moment. The tests then press the page's buttons, or send
 * mouse and key events to its plot, and read back the texts, the picture and the exported file.
 * What arrives later is awaited through a signal spy.
 */
#include "app/dashboard/history_page.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "app/dashboard/history_legend.h"
#include "app/dashboard/history_plot.h"
#include "app/history/history_service.h"
#include "core/common/atomic_file.h"
#include "core/history/history_sample.h"
#include "core/platform/fake/fake_system_log.h"
#include "history_scenarios.h"
#include "support/fake_clock.h"
#include "support/test_application.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// The laptop's month in a temporary file, and the page over it at the window's size.
struct PageOverAMonth {
    // Members are initialised in the order written, and the later ones need the earlier: the file
    // lies in the folder, it is filled before the service is built on it, and the page takes a
    // pointer to the service. Destruction runs backwards, so the page goes before the service.
    testing::TempFolder folder;
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    fs::path file = folder.path() / "history.sqlite";
    bool filled = [this] {
        auto opened = HistoryDatabase::open(file, HistoryDatabase::Mode::write, clock->now());
        scenarios::fillRealisticMonth(*opened.database, historySeconds(clock->now()));
        return true;
    }();
    HistoryService service{file, std::make_shared<FakeSystemLog>(), clock};
    HistoryPage page{&service, clock};

    PageOverAMonth() {
        service.start();
        page.resize(1140, 640);
        shown([this] { page.show(); });
    }

    // Does `change` and waits for the page to have drawn what it brings.
    bool shown(const std::function<void()>& change) {
        // The spy is attached before the change, so a refresh signalled while `change` is still
        // running counts too.
        QSignalSpy refreshed(&page, &HistoryPage::refreshed);
        change();
        return test::waitUntil([&] { return !refreshed.isEmpty(); });
    }
};

TEST(HistoryPage, EachRangeIsDrawnAndToldInTheSentenceThePictureIsDescribedBy) {
    PageOverAMonth m;
    struct Case {
        HistorySpan span;
        std::vector<const char*> says;
    };
    const std::vector<Case> cases = {
        {HistorySpan::hour,
         {"Over the last hour memory use rose from", "Google Chrome grew most, by ",
          "One stall, 4 minutes, at "}},
        {HistorySpan::day,
         {"Over the last 24 hours memory use rose from", "2 stalls; the longest, ",
          "One action was taken to free memory."}},
        {HistorySpan::month, {"Over the last 30 days memory use ", "2 stalls; the longest, "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.span));
        // A click on the span already shown need not refresh anything, and waiting for it could
        // time out.
        if (m.page.span() != c.span) {
            ASSERT_TRUE(m.shown([&] { m.page.spanButton(c.span)->click(); }));
        }
        EXPECT_TRUE(m.page.spanButton(c.span)->isChecked());
        const QString sentence = m.page.summary();
        for (const char* part : c.says)
            EXPECT_TRUE(sentence.contains(QLatin1String(part))) << sentence.toStdString();
        EXPECT_EQ(m.page.plot()->accessibleDescription(), sentence);
        // However long the stretch, the picture has at most a slice per pixel column.
        const auto& picture = m.page.plot()->picture();
        EXPECT_LE(picture.slices.size(),
                  static_cast<std::size_t>(m.page.plot()->plotArea().width()));
        EXPECT_EQ(picture.layers.front().name, "Google Chrome");
        EXPECT_GE(m.page.legend()->entryCount(), 8u);
    }
}

TEST(HistoryPage, AGroupIsHighlightedFromItsLegendEntryOrItsAreaAndTheCursorMovesByKey) {
    PageOverAMonth m;
    HistoryPlot* plot = m.page.plot();
    QPushButton* chrome = m.page.legend()->entry("Google Chrome|");
    ASSERT_NE(chrome, nullptr);
    EXPECT_TRUE(chrome->accessibleName().startsWith(QStringLiteral("Google Chrome, ")));
    // The bands above the browser's, drawn faint while it is highlighted.
    const QRectF area = plot->plotArea();
    const auto& picture = plot->picture();
    const std::size_t newest = picture.slices.size() - 1;
    // Halfway up the second band at the newest slice, in MB: between the top of layer 0, the
    // browser, and the top of layer 1.
    const double aboveMB = (picture.top(newest, 0) + picture.top(newest, 1)) / 2;
    // MB become pixels by their share of the scale, measured up from the bottom. With a scale of
    // 16000 and an area 400 high, 4000 MB would lie 100 pixels above the axis.
    const QPoint above(
        static_cast<int>(area.right()) - 2,
        static_cast<int>(area.bottom() -
                         aboveMB / historyScale(picture.highestMB).first * area.height()));
    const int plain = qGray(plot->grab().toImage().pixel(above));
    chrome->click();
    EXPECT_EQ(plot->highlighted(), "Google Chrome|");
    EXPECT_TRUE(chrome->isChecked());
    // Faint means nearer to white here, so the gray value, from 0 to 255, has to rise by more than
    // 40.
    EXPECT_GT(qGray(plot->grab().toImage().pixel(above)), plain + 40) << "faded";
    chrome->click();
    EXPECT_EQ(plot->highlighted(), "");
    EXPECT_EQ(qGray(plot->grab().toImage().pixel(above)), plain);

    // The browser is the bottom band: a click just above the axis, in the middle, is on it.
    QTest::mouseClick(plot, Qt::LeftButton, {},
                      QPointF(area.center().x(), area.bottom() - 3).toPoint());
    EXPECT_EQ(plot->highlighted(), "Google Chrome|");
    EXPECT_TRUE(m.page.legend()->entry("Google Chrome|")->isChecked());

    // From the keyboard: End is the newest row, Left the one before, Escape lets go.
    EXPECT_TRUE(m.page.readout().startsWith(QStringLiteral("Point at the picture")));
    plot->setFocus();
    QTest::keyClick(plot, Qt::Key_End);
    const auto last = plot->cursor();
    ASSERT_TRUE(last.has_value());
    // The cursor counts the points of the range, not the slices drawn, of which there may be
    // fewer.
    EXPECT_EQ(*last, plot->range()->points.size() - 1);
    EXPECT_TRUE(m.page.readout().contains(QStringLiteral("Used ")));
    EXPECT_TRUE(m.page.readout().contains(QStringLiteral("Google Chrome ")));
    QTest::keyClick(plot, Qt::Key_Left);
    EXPECT_EQ(plot->cursor(), *last - 1);
    QTest::keyClick(plot, Qt::Key_Escape);
    EXPECT_FALSE(plot->cursor());
    // The highlight set by the click above goes with the cursor.
    EXPECT_EQ(plot->highlighted(), "");
}

TEST(HistoryPage, ExportWritesTheRangeShownWhereThePersonChose) {
    PageOverAMonth m;
    const fs::path target = m.folder.path() / "hour.csv";
    QString suggested;
    m.page.chooseExportFile = [&](QWidget*, const QString& offered) {
        suggested = offered;
        return QString::fromStdString(target.string());
    };
    QSignalSpy exported(&m.page, &HistoryPage::exported);
    m.page.exportButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !exported.isEmpty(); }));
    EXPECT_TRUE(suggested.contains(QStringLiteral("pellmark-memory-hour-")));
    const auto text = readWholeFile(target).value_or("");
    // 3600 seconds at 5 a step make 720 steps and so 721 rows; the header makes 722. Counting
    // newlines gives the lines because the last row ends in one too. A file that could not be read
    // counts as 0.
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    // An hour of refreshes every 5 seconds, both ends included, and the header.
    EXPECT_EQ(lines, 722u);
    EXPECT_EQ(exported.first().first().toString().toStdString(),
              "Saved 721 rows to " + target.string());
    EXPECT_EQ(m.page.status()->fullText(), exported.first().first().toString());

    // Nowhere chosen: nothing written, nothing said.
    m.page.chooseExportFile = [](QWidget*, const QString&) { return QString(); };
    // An empty path means no choice. Something that must not happen cannot be awaited, so the
    // events are run once and the count has to stay at the 1 of the first export.
    m.page.exportButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(exported.size(), 1);
}

}  // namespace
}  // namespace tarnwick
