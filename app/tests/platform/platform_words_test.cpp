/*
 * Builds each text in the table twice, once with the macOS words and once with the Linux words,
 * and compares it with a whole expected sentence. Every text function takes its PlatformWords as
 * an argument, so both forms are checked on whichever system runs the test. Comparing whole
 * strings also catches a change outside the platform words.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/dashboard/dashboard_header.h"
#include "app/dashboard/welcome_card.h"

namespace tarnwick {
namespace {

// Every application text that names the platform, in both forms: the macOS form as the system's
// texts are written, the Linux form with the platform words changed and nothing else.
TEST(PlatformWords, ApplicationTextsInBothForms) {
    // The figures are chosen to give clean decimals: (12288 + 512) / 1024 = 12.5 GB held, 16384 /
    // 1024 = 16.0 GB in the machine and 512 / 1024 = 0.5 GB on the disk.
    EngineSnapshot onDisk;
    onDisk.ram_used_mb = 12288;
    onDisk.ram_total_mb = 16384;
    onDisk.swap_used_mb = 512;
    struct Row {
        const char* what;
        // std::function gives the differing lambdas one type for the table. The header row
        // captures onDisk by reference, so onDisk has to outlive the rows.
        std::function<QString(const PlatformWords&)> text;
        QString mac;
        QString linuxForm;
    };
    const Row rows[] = {
        {"header sentence", [&](const PlatformWords& w) { return headerSentence(onDisk, w); },
         QStringLiteral("Holding 12.5 GB on a 16.0 GB Mac. 0.5 GB of it waits on the disk."),
         QStringLiteral("Holding 12.5 GB on a 16.0 GB computer. 0.5 GB of it waits on the disk.")},
        {"refresh help", [](const PlatformWords& w) { return refreshHelpText(w); },
         QStringLiteral("Refresh now (\u2318R)"), QStringLiteral("Refresh now (Ctrl+R)")},
        {"settings help", [](const PlatformWords& w) { return settingsHelpText(w); },
         QStringLiteral("Settings (\u2318,)"), QStringLiteral("Settings (Ctrl+,)")},
        {"welcome title", [](const PlatformWords& w) { return welcomeTitle(w); },
         QStringLiteral("Pellmark is running in your menu bar"),
         QStringLiteral("Pellmark is running in your system tray")},
        {"welcome body", [](const PlatformWords& w) { return welcomeBody(w); },
         QStringLiteral("Look for the coloured dot and percentage at the top right of your screen. "
                        "Click it any time to see what is using memory. Nothing closes unless you "
                        "click Close."),
         QStringLiteral("Look for the coloured dot and percentage in your system tray. Click it "
                        "any time to see what is using memory. Nothing closes unless you click "
                        "Close.")},
    };
    for (const auto& r : rows) {
        // The row's name is streamed because both checks share their lines with all the rows, and
        // a failure would not otherwise say which text it was.
        EXPECT_EQ(r.text(platformWords(Platform::macOS)), r.mac) << r.what;
        EXPECT_EQ(r.text(platformWords(Platform::Linux)), r.linuxForm) << r.what;
    }
}

}  // namespace
}  // namespace tarnwick
