/*
 * Checks the dashboard's texts and the life of its window. The footer and header wording are
 * tested as plain functions of a time or a snapshot, right at the values where they change. The
 * window is then driven through the whole application: a failing engine first, a Critical document
 * next, and at last a close and a second opening, which must bring back the same object.
 */
#include "app/dashboard/dashboard_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <QLabel>

#include "app/dashboard/dashboard_header.h"
#include "app/settings/settings_keys.h"
#include "support/app_harness.h"

namespace tarnwick {
namespace {

TEST(DashboardWindow, TheFooterSaysHowLongAgoTheStoreWasUpdated) {
    const WallTime at{std::chrono::seconds(1'800'000'000)};
    EXPECT_EQ(DashboardWindow::updatedText(std::nullopt, at), QString());
    // Under two seconds counts as live. After that the age is cut to whole seconds and not
    // rounded, so 7900 ms give "7s ago".
    EXPECT_EQ(DashboardWindow::updatedText(at, at + std::chrono::milliseconds(1999)),
              QStringLiteral("live"));
    EXPECT_EQ(DashboardWindow::updatedText(at, at + std::chrono::seconds(2)),
              QStringLiteral("2s ago"));
    EXPECT_EQ(DashboardWindow::updatedText(at, at + std::chrono::milliseconds(7900)),
              QStringLiteral("7s ago"));
}

TEST(DashboardWindow, TheHeaderSentenceSwitchesAtHalfAGigabyteOnDisk) {
    EngineSnapshot s;
    s.ram_used_mb = 12288;
    s.ram_total_mb = 16384;
    // One megabyte below the switch: swap is left out of the sentence and only RAM is told, 12288
    // / 1024 = 12.0 GB.
    s.swap_used_mb = 511;
    EXPECT_EQ(headerSentence(s), QStringLiteral("Using 12.0 of 16.0 GB."));
    s.swap_used_mb = 512;
    // From 512 MB on, swap is added to what is held: 12288 + 512 = 12800 MB, which is 12.5 GB,
    // with 0.5 GB of it on disk.
    EXPECT_EQ(headerSentence(s, platformWords(Platform::macOS)),
              QStringLiteral("Holding 12.5 GB on a 16.0 GB Mac. 0.5 GB of it waits on the disk."));
    EXPECT_EQ(headerLevelColor("Critical"), Palette::close);
    EXPECT_EQ(headerLevelColor("Warn"), Palette::caution);
    // An unknown level falls back to the calm colour.
    EXPECT_EQ(headerLevelColor("Sideways"), Palette::calm);
}

TEST(DashboardWindow, IsCreatedOnceWithItsIdentityAndShowsTheStoresState) {
    test::AppHarness h;
    h.settings().defaults().setBool(keys::hasSeenWelcome, true);
    // The script prints nothing and exits with 1, so the window opens with an error and without
    // any snapshot.
    h.useEngine(h.engines().script("exit 1"));
    ASSERT_TRUE(h.startAndWait());
    h.app().openDashboard();
    DashboardWindow* window = h.app().dashboardIfCreated();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), QStringLiteral("dashboard"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pellmark"));
    // 1140×720, or as much of it as the screen holds (the test screen may be small), on screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    if (area.width() >= 1140 + 16 && area.height() >= 720 + 48) {
        EXPECT_EQ(window->size(), QSize(1140, 720));
    } else {
        EXPECT_LE(window->width(), 1140);
        EXPECT_LE(window->height(), 720);
    }
    EXPECT_TRUE(area.contains(window->geometry())) << area.width() << "x" << area.height();
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("errorText"))->text(),
              QStringLiteral("Engine failed to run: empty output (exit 1)"));
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("welcomeCard")), nullptr);

    h.serve(test::Document().level("Critical", "Swap is nearly full"));
    h.refreshAndWait();
    auto* header = window->findChild<DashboardHeader*>();
    EXPECT_EQ(header->headline(), QStringLiteral("Swap is nearly full"));
    EXPECT_EQ(header->dotColor(), toQColor(Palette::close, header->palette()));

    // Closing stores the frame in the settings but keeps the window object, so the pointer stays
    // valid for the checks after it.
    window->resize(1200, 700);
    window->close();
    EXPECT_TRUE(h.settings().defaults().contains(keys::dashboardFrame));
    h.app().openDashboard();
    EXPECT_EQ(h.app().dashboardIfCreated(), window) << "reused, not made again";
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace tarnwick
