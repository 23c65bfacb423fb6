/*
 * Renders the engine's texts with both sets of platform words and compares them with complete
 * expected strings. Small snapshots go to headline() and reasons() together with a level chosen by
 * hand, so no level is worked out from the figures here. A second test ties the default
 * environment to the platform of the build.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "advise/level.h"
#include "advise/plan_passes.h"
#include "output/about_line.h"

namespace tarnwick {
namespace {

// Every engine text that names the platform, in both forms: the macOS form stands exactly as the
// system's texts are written, the Linux form changes the platform words and nothing else.
TEST(PlatformWords, EngineTextsInBothForms) {
    const Thresholds t;
    // The headline quotes load and cores even though 1 on 8 is light; the stalling wording is
    // expected with Level::Critical.
    Snapshot stalling;
    stalling.load_1m = 1.0;
    stalling.ncpu = 8;
    stalling.pressure_level = 4;
    Snapshot coping;
    coping.swap_total_mb = 8192;
    // 7372 / 1024 is 7.2 and 8192 / 1024 is 8.0, the GB figures that the texts print.
    coping.swap_used_mb = 7372;
    coping.swap_pct = 90.0;
    coping.pressure_free_pct = 50;
    coping.pressure_level = 2;
    coping.load_1m = 8.0;
    coping.ncpu = 8;
    Snapshot elevated;
    elevated.pressure_free_pct = 30;
    elevated.ncpu = 8;

    struct Row {
        const char* what;
        // A function rather than a string, so that one row can be rendered with both sets of
        // words. The lambdas hold the snapshots by reference, which works because these live until
        // the end of the test.
        std::function<std::string(const PlatformWords&)> text;
        std::string mac;
        std::string linux_form;
    };
    // In the reason rows at(0) takes the first reason, so their order matters; with no reasons it
    // throws instead of reading past the end.
    const Row rows[] = {
        {"critical headline",
         [&](const PlatformWords& w) { return headline(stalling, t, Level::Critical, w); },
         "Load 1 on 8 cores: your Mac is stalling", "Load 1 on 8 cores: your computer is stalling"},
        {"coping headline",
         [&](const PlatformWords& w) { return headline(coping, t, Level::Warn, w); },
         "Your Mac is coping, 7.2 GB is parked on disk",
         "Your computer is coping, 7.2 GB is parked on disk"},
        {"swap reason",
         [&](const PlatformWords& w) { return reasons(coping, t, Level::Warn, w).at(0); },
         "Swap is nearly full (7.2 GB of 8.0 GB). When it fills, macOS throws \"your system has "
         "run out of application memory\" and freezes.",
         "Swap is nearly full (7.2 GB of 8.0 GB). When it fills, Linux throws \"your system has "
         "run out of application memory\" and freezes."},
        {"elevated pressure reason",
         [&](const PlatformWords& w) { return reasons(elevated, t, Level::Warn, w).at(0); },
         "System memory pressure is elevated (only 30% free). There's not much headroom left "
         "before macOS starts leaning on swap harder.",
         "System memory pressure is elevated (only 30% free). There's not much headroom left "
         "before Linux starts leaning on swap harder."},
        {"detached tree detail", [](const PlatformWords& w) { return detached_detail(w); },
         "The program that started it has exited, so launchd adopted it. Nothing is waiting on it "
         "unless you started it on purpose with nohup or as a daemon.",
         "The program that started it has exited, so systemd adopted it. Nothing is waiting on it "
         "unless you started it on purpose with nohup or as a daemon."},
        {"help about line", [](const PlatformWords& w) { return engine_about_line(w); },
         "macOS RAM/swap watchdog with plain-English advice",
         "memory watchdog with plain-English advice"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.text(platformWords(Platform::macOS)), r.mac) << r.what;
        EXPECT_EQ(r.text(platformWords(Platform::Linux)), r.linux_form) << r.what;
    }
}

// The engine's default is the platform it was built for.
TEST(PlatformWords, EngineSpeaksForItsOwnPlatform) {
    EXPECT_EQ(EngineEnv{}.platform, kThisPlatform);
#if defined(__linux__)
    // Checked only in Linux builds; elsewhere the test just compares the default with
    // kThisPlatform.
    EXPECT_EQ(kThisPlatform, Platform::Linux);
#endif
}

}  // namespace
}  // namespace tarnwick
