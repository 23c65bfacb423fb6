/*
 * Covers how files are traced to the dpkg package that owns them and how a package is judged part
 * of the operating system. The parsing and the judgement are static functions tested on plain text
 * and tables. The lookup itself runs against a fake command runner: lookUp first asks dpkg-query
 * and stores the answers, and owner then reads them back per path.
 */
#include <gtest/gtest.h>

#include "jobs/package_owners.h"
#include "platform/fake/fake_command_runner.h"

namespace tarnwick {
namespace {

TEST(PackageOwners, ReadsDpkgQueryOutput) {
    // The result maps path to package. Where two packages share a file, the first is taken and its
    // architecture cut off, so "libfoo:amd64, libfoo:i386" becomes "libfoo". Diversion lines and
    // dpkg-query's own messages add no entry.
    const auto owners = PackageOwners::ownersFromSearch(
        "openssh-server: /lib/systemd/system/ssh.service\n"
        "libfoo:amd64, libfoo:i386: /usr/lib/systemd/user/foo.service\n"
        "diversion by dash from: /bin/sh\n"
        "dpkg-query: no path found matching pattern /etc/systemd/system/mine.service\n");
    EXPECT_EQ(owners, (std::map<std::string, std::string>{
                          {"/lib/systemd/system/ssh.service", "openssh-server"},
                          {"/usr/lib/systemd/user/foo.service", "libfoo"}}));
    // The architecture is cut here too, so that these names match the ones from the search. A line
    // without a tab is skipped.
    EXPECT_EQ(PackageOwners::prioritiesFromList("systemd\trequired\ncron\timportant\n"
                                                "libfoo:amd64\toptional\nbroken line\n"),
              (std::map<std::string, std::string>{
                  {"systemd", "required"}, {"cron", "important"}, {"libfoo", "optional"}}));
}

TEST(PackageOwners, KnowsTheOperatingSystemsOwn) {
    struct Row {
        const char* package;
        const char* priority;
        const char* path;
        bool own;
    };
    // Two separate rules show here. A name such as systemd counts wherever the file lies, even
    // under /etc, whereas an important or required priority counts for cron under /lib but not
    // under /etc. The last three rows guard against loose prefix matching: systemdish and
    // pipewirex merely begin like known names.
    const Row rows[] = {
        {"systemd", "important", "/etc/systemd/system/x.service", true},
        {"systemd-timesyncd", "optional", "/lib/systemd/system/systemd-timesyncd.service", true},
        {"dbus", "optional", "/usr/lib/systemd/system/dbus.service", true},
        {"dbus-user-session", "optional", "/usr/lib/systemd/user/dbus.service", true},
        {"udev", "important", "/lib/systemd/system/udev.service", true},
        {"cron", "important", "/lib/systemd/system/cron.service", true},
        {"e2fsprogs", "required", "/usr/lib/systemd/system/e2scrub.service", true},
        {"cron", "important", "/etc/systemd/system/cron.service", false},
        {"openssh-server", "optional", "/lib/systemd/system/ssh.service", false},
        // The session's and the desktop's infrastructure, whatever its priority.
        {"at-spi2-core", "optional", "/usr/lib/systemd/user/at-spi-dbus-bus.service", true},
        {"pipewire", "optional", "/usr/lib/systemd/user/pipewire.service", true},
        {"pipewire-pulse", "optional", "/usr/lib/systemd/user/pipewire-pulse.service", true},
        {"wireplumber", "optional", "/usr/lib/systemd/user/wireplumber.service", true},
        {"xdg-desktop-portal-gtk", "optional", "/usr/lib/systemd/user/x.service", true},
        {"gdm3", "optional", "/lib/systemd/system/gdm.service", true},
        {"network-manager", "optional", "/lib/systemd/system/NetworkManager.service", true},
        {"polkitd", "optional", "/lib/systemd/system/polkit.service", true},
        {"systemdish", "optional", "/usr/lib/systemd/user/x.service", false},
        {"pipewirex", "optional", "/usr/lib/systemd/user/x.service", false},
        {"gnome-shell-extension-x", "optional", "/usr/lib/systemd/user/x.service", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(PackageOwners::isOperatingSystemPackage(row.package, row.priority, row.path),
                  row.own)
            << row.package << " " << row.path;
    }
}

TEST(PackageOwners, AsksOnceForAllPathsAndCachesTheAnswers) {
    FakeCommandRunner runner;
    // The /usr/lib path is asked for together with its /lib form, because dpkg may have recorded
    // either one. The relative path must not appear in the command. Exit status 1 reports the one
    // unknown path, yet the output for the other still has to be used.
    runner.serve({"/usr/bin/dpkg-query", "-S", "/usr/lib/systemd/system/ssh.service",
                  "/lib/systemd/system/ssh.service", "/etc/systemd/system/mine.service"},
                 {true, 1, "openssh-server: /lib/systemd/system/ssh.service\n",
                  "dpkg-query: no path found matching pattern /etc/systemd/system/mine.service\n"});
    runner.serve({"/usr/bin/dpkg-query", "-W", "-f=${Package}\t${Priority}\n", "openssh-server"},
                 {true, 0, "openssh-server\toptional\n", ""});
    PackageOwners owners(runner, "/usr/bin/dpkg-query");
    owners.lookUp({"/usr/lib/systemd/system/ssh.service", "/etc/systemd/system/mine.service",
                   "relative/ignored.service"});
    owners.lookUp({"/usr/lib/systemd/system/ssh.service", "/etc/systemd/system/mine.service"});

    // One search and one priority query make two. The second lookUp adds none, so the path without
    // an owner must be remembered as well.
    EXPECT_EQ(runner.calls().size(), 2u);
    // dpkg answered with the /lib form, but the owner must be found under the /usr/lib path that
    // was asked for.
    EXPECT_EQ(owners.owner("/usr/lib/systemd/system/ssh.service"),
              (PackageOwners::Owner{"openssh-server", false}));
    EXPECT_EQ(owners.owner("/etc/systemd/system/mine.service"), std::nullopt);
    EXPECT_EQ(owners.owner("relative/ignored.service"), std::nullopt);
}

TEST(PackageOwners, WithoutDpkgEveryFileIsUnowned) {
    FakeCommandRunner runner;
    // Without a path to dpkg-query, lookUp must run no command at all.
    PackageOwners owners(runner, std::nullopt);
    owners.lookUp({"/lib/systemd/system/ssh.service"});
    EXPECT_TRUE(runner.calls().empty());
    EXPECT_EQ(owners.owner("/lib/systemd/system/ssh.service"), std::nullopt);
}

}  // namespace
}  // namespace tarnwick
