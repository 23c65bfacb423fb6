/*
 * Checks that Linux processes, whose names often hide their role, end up under the right browser.
 * Single-process facts come first: adoption, renderer, extension and the name to classify by.
 * Profile folders are then told apart as everyday or automation ones. The last two tests send one
 * shared desktop snapshot through the whole chain, so an early mistake also shows there as a split
 * group or a wrong renderer count.
 */
#include <gtest/gtest.h>

#include "advise/breakdown.h"
#include "classify/consumers.h"
#include "classify/instance_groups.h"
#include "classify/linux_shapes.h"
#include "proc_builder.h"

namespace tarnwick {
namespace {

using testing::Proc;
using testing::quiet_env;
using testing::snapshot_of;

// Adoption holds for parent pid 1 or for the adopted flag; a parent of 900 alone is not enough. A
// renderer is known by its flag or by the (Renderer) suffix. The (Extension) suffix does not imply
// a renderer, though a process can have both flags.
TEST(LinuxShapes, AdoptionRendererExtensionAndName) {
    struct Row {
        ProcInfo p;
        bool adopted;
        bool renderer;
        bool extension;
        const char* name;
    };
    // The executable replaces the name when the name is empty, or when the executable is a browser
    // and the name is not. Linux cuts process names at 15 characters, hence Isolated Web Co, which
    // could not be tied to Firefox without its executable.
    const Row rows[] = {
        {Proc(10, "node").ppid(1), true, false, false, "node"},
        {Proc(10, "node").ppid(900).adopted(), true, false, false,
         "node"},  // the user's service manager
        {Proc(10, "node").ppid(900), false, false, false, "node"},
        {Proc(10, "Google Chrome Helper (Renderer)"), false, true, false,
         "Google Chrome Helper (Renderer)"},
        {Proc(10, "chrome").renderer(), false, true, false, "chrome"},
        {Proc(10, "chrome").renderer().extension(), false, true, true, "chrome"},
        {Proc(10, "Brave Browser Helper (Extension)"), false, false, true,
         "Brave Browser Helper (Extension)"},
        {Proc(10, "Isolated Web Co").exe("firefox-esr"), false, false, false, "firefox-esr"},
        {Proc(10, "Web Content").exe("firefox"), false, false, false, "firefox"},
        {Proc(10, "chrome").exe("chrome"), false, false, false, "chrome"},
        {Proc(10, "MainThread").exe("python3"), false, false, false,
         "MainThread"},  // not a browser: kept
        {Proc(10, "chromium").exe("chrome"), false, false, false,
         "chromium"},  // already a browser name
        {Proc(10, "").exe("worker"), false, false, false, "worker"},
        {Proc(10, ""), false, false, false, ""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(adopted(r.p), r.adopted) << r.p.name;
        EXPECT_EQ(is_renderer(r.p), r.renderer) << r.p.name;
        EXPECT_EQ(is_extension_process(r.p), r.extension) << r.p.name;
        EXPECT_EQ(classification_name(r.p), r.name) << r.p.name;
    }
}

// The everyday profiles of Linux browsers are the user's own browser; only folders elsewhere are
// automation or one-off profiles.
TEST(LinuxShapes, EverydayProfilesOfLinuxBrowsers) {
    struct Row {
        const char* cmd;
        ProfileMarker marker;
        const char* label;
    };
    // Chrome's config folder passes as a whole, but google-chrome/Default inside it does not.
    // Firefox is the reverse: a profile inside .mozilla/firefox passes, the folder itself does
    // not. Sandbox paths need their full shape, so .var/app/config without an app id fails. The
    // everyday check beats the temporary-folder rule, or /tmp/home-x/.config/google-chrome would
    // be one-off.
    const Row rows[] = {
        {"/opt/google/chrome/chrome --user-data-dir=/home/me/.config/google-chrome",
         ProfileMarker::None, ""},
        {"chrome --user-data-dir=/home/me/.config/google-chrome/ --no-first-run",
         ProfileMarker::None, ""},
        {"chrome --user-data-dir=\"/home/me/.config/google-chrome\"", ProfileMarker::None, ""},
        {"chrome --user-data-dir=~/.config/google-chrome", ProfileMarker::None, ""},
        {"chrome --user-data-dir=/tmp/home-x/.config/google-chrome", ProfileMarker::None, ""},
        {"chrome --user-data-dir=/home/me/.config/google-chrome-beta", ProfileMarker::None, ""},
        {"chromium --user-data-dir=/home/me/.config/chromium", ProfileMarker::None, ""},
        {"brave --user-data-dir=/home/me/.config/BraveSoftware/Brave-Browser", ProfileMarker::None,
         ""},
        {"msedge --user-data-dir=/home/me/.config/microsoft-edge", ProfileMarker::None, ""},
        {"vivaldi --user-data-dir=/home/me/.config/vivaldi", ProfileMarker::None, ""},
        {"chromium --user-data-dir=/home/me/snap/chromium/common/chromium", ProfileMarker::None,
         ""},
        {"chrome --user-data-dir=/home/me/.var/app/com.google.Chrome/config/google-chrome",
         ProfileMarker::None, ""},
        {"brave --user-data-dir=/home/me/.var/app/com.brave.Browser/config/BraveSoftware/"
         "Brave-Browser",
         ProfileMarker::None, ""},
        {"firefox -profile /home/me/.mozilla/firefox/abcd1234.default-release", ProfileMarker::None,
         ""},
        {"firefox --profile /home/me/snap/firefox/common/.mozilla/firefox/x.default",
         ProfileMarker::None, ""},
        {"firefox -profile /home/me/.var/app/org.mozilla.firefox/.mozilla/firefox/y.default "
         "-no-remote",
         ProfileMarker::None, ""},
        // Not the browser's own folder: a profile inside it, a look-alike name, a folder of the
        // same name that is not the config folder, automation profiles.
        {"chrome --user-data-dir=/home/me/.config/google-chrome/Default", ProfileMarker::Agent,
         "google-chrome/Default"},
        {"chrome --user-data-dir=/home/me/.config/google-chrome-test", ProfileMarker::Agent,
         "google-chrome-test"},
        {"chrome --user-data-dir=/home/me/work/google-chrome", ProfileMarker::Agent,
         "work/google-chrome"},
        {"chrome --user-data-dir=/home/me/.var/app/config/google-chrome", ProfileMarker::Agent,
         "config/google-chrome"},
        {"chromium --user-data-dir=/home/me/snap/common/chromium", ProfileMarker::Agent,
         "common/chromium"},
        {"firefox -profile /home/me/.mozilla/firefox", ProfileMarker::Agent, "firefox"},
        {"firefox -profile /tmp/rust_mozprofileAbC --marionette", ProfileMarker::OneOff,
         "rust_mozprofileAbC"},
        {"firefox --marionette -profile /home/me/runs/ff-7", ProfileMarker::Agent, "runs/ff-7"},
        {"firefox -P default-release", ProfileMarker::None, ""},
        {"chrome --profile-directory=Default", ProfileMarker::None, ""},
    };
    for (const auto& r : rows) {
        // The empty kept list rules out Kept, so the command line alone decides. The options -P
        // and --profile-directory carry a profile name, not a folder, and therefore give None.
        const auto tag = profile_tag(r.cmd, {});
        EXPECT_EQ(tag.marker, r.marker) << r.cmd;
        EXPECT_EQ(tag.label, r.label) << r.cmd;
    }
}

// A Linux desktop: every Chrome helper is called chrome and only its arguments tell the role;
// Firefox's content processes renamed themselves.
Snapshot linux_desktop() {
    // Chrome adds up to 400 + 300 + 200 + 100 + 80 = 1080 MB and Firefox to 500 + 250 + 100 = 850
    // MB. Changing a size here changes the text expected from the breakdown.
    return snapshot_of({
        Proc(100, "chrome", 400).exe("chrome").cmd("/opt/google/chrome/chrome"),
        Proc(101, "chrome", 300)
            .exe("chrome")
            .renderer()
            .cmd("/opt/google/chrome/chrome --type=renderer"),
        Proc(102, "chrome", 200)
            .exe("chrome")
            .renderer()
            .cmd("/opt/google/chrome/chrome --type=renderer"),
        Proc(103, "chrome", 100)
            .exe("chrome")
            .renderer()
            .extension()
            .cmd("/opt/google/chrome/chrome --type=renderer --extension-process"),
        Proc(104, "chrome", 80).exe("chrome").cmd("/opt/google/chrome/chrome --type=gpu-process"),
        Proc(200, "firefox-esr", 500).exe("firefox-esr").cmd("/usr/lib/firefox-esr/firefox-esr"),
        Proc(201, "Isolated Web Co", 250)
            .exe("firefox-esr")
            .cmd("/usr/lib/firefox-esr/firefox-esr -contentproc"),
        Proc(202, "Web Content", 100)
            .exe("firefox-esr")
            .cmd("/usr/lib/firefox-esr/firefox-esr -contentproc"),
    });
}

// Grouping has to use the classification name. With the raw process names, Isolated Web Co (250
// MB) and Web Content (100 MB) would become consumers of their own, and the list would have four
// entries instead of two.
TEST(LinuxShapes, BrowserHelpersGroupWithTheirBrowser) {
    const auto s = linux_desktop();
    const auto list = consumers(s, quiet_env());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Google Chrome");
    EXPECT_EQ(list[0].kind, "browser");
    EXPECT_EQ(list[0].pids.size(), 5u);
    EXPECT_EQ(list[1].name, "firefox-esr");
    EXPECT_EQ(list[1].kind, "browser");
    EXPECT_EQ(list[1].pids, (std::vector<std::int32_t>{200, 201, 202}));
}

// The extension process counts as a renderer too, so pids 101, 102 and 103 make three, while the
// GPU process adds to the process count alone. Firefox has no flagged renderer, and that part is
// then left out, not printed as zero.
TEST(LinuxShapes, RenderersCountedFromArguments) {
    const auto s = linux_desktop();
    const auto c = classify(s, quiet_env());
    const auto lines = breakdown(c.groups, {});
    ASSERT_EQ(lines.size(), 2u);
    // The 1080 MB total switches to gigabytes with one decimal; 850 MB stays in megabytes.
    EXPECT_EQ(lines[0], "Google Chrome: 1.1 GB (5 procs, 3 renderers)");
    EXPECT_EQ(lines[1], "firefox-esr: 850 MB (3 procs)");
}

}  // namespace
}  // namespace tarnwick
