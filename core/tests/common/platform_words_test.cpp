#include "common/platform_words.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "actions/process_ender.h"
#include "actions/process_location.h"

namespace tarnwick {
namespace {

// Every core text that names the platform, in both forms: the macOS form as the system's texts
// are written, the Linux form with the platform words changed and nothing else.
TEST(PlatformWords, CoreTextsInBothForms) {
    struct Row {
        const char* what;
        std::function<std::string(const PlatformWords&)> text;
        std::string mac;
        std::string linuxForm;
    };
    const Row rows[] = {
        {"refusal to end a process",
         [](const PlatformWords& w) { return ProcessEnder::refusalText(EPERM, "Code Helper", w); },
         "macOS did not let Pellmark end Code Helper. It belongs to another user or to the system.",
         "Linux did not let Pellmark end Code Helper. It belongs to another user or to the "
         "system."},
        {"locate button help", [](const PlatformWords& w) { return Locate::helpText(w); },
         "Go to the app, or show the script in Finder",
         "Go to the app, or show the script in the file manager"},
        {"refresh shortcut", [](const PlatformWords& w) { return shortcutText(w, "R"); }, "\u2318R",
         "Ctrl+R"},
        {"sentence start", [](const PlatformWords& w) { return capitalized(w.computer); }, "Mac",
         "Computer"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.text(platformWords(Platform::macOS)), r.mac) << r.what;
        EXPECT_EQ(r.text(platformWords(Platform::Linux)), r.linuxForm) << r.what;
    }
}

// The Linux words never name macOS things; other errors keep the system's own text.
TEST(PlatformWords, LinuxWordsNameNothingOfMacOS) {
    const PlatformWords& onLinux = platformWords(Platform::Linux);
    for (std::string_view word :
         {onLinux.computer, onLinux.system, onLinux.trayPlace, onLinux.fileManager,
          onLinux.serviceManager, onLinux.commandKey, onLinux.trayCorner, onLinux.productKind}) {
        for (std::string_view mac : {"Mac", "macOS", "menu bar", "Finder", "launchd", "\u2318"})
            EXPECT_EQ(word.find(mac), std::string_view::npos) << word;
    }
    EXPECT_FALSE(onLinux.hasAutomationSettings);
    EXPECT_TRUE(platformWords(Platform::macOS).hasAutomationSettings);
    EXPECT_EQ(ProcessEnder::refusalText(ESRCH, "x", onLinux), "No such process");
}

}  // namespace
}  // namespace tarnwick
