/*
 * Checks how the text of a process's cgroup file is turned into the service unit it belongs to,
 * and the two smaller steps of picking the tracking paths and taking a path's last component. The
 * cases are tables of literal text, so nothing depends on the machine that runs them.
 */
#include "pellmark/cgroup_lines.h"

#include <gtest/gtest.h>

namespace tarnwick::procfs {
namespace {

TEST(CgroupLines, ServiceUnitOfAProcess) {
    struct Row {
        const char* name;
        std::string text;
        // nullopt means that no unit is expected, which differs from a unit with an empty name.
        std::optional<std::string> unit;
    };
    // Where the two tracking paths disagree, one that names a service is enough: the
    // session-3.scope row still expects the service from its "0::" line.
    const std::vector<Row> rows = {
        {"system service, v1 name=systemd (hybrid)",
         "12:cpu,cpuacct:/\n4:memory:/system.slice/cron.service\n"
         "1:name=systemd:/system.slice/cron.service\n0::/system.slice/cron.service\n",
         "cron.service"},
        {"system service, unified only", "0::/system.slice/postgresql@15-main.service\n",
         "postgresql@15-main.service"},
        {"user service under the user's manager",
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/pipewire.service\n",
         "pipewire.service"},
        {"user service, v1 name=systemd",
         "1:name=systemd:/user.slice/user-1000.slice/user@1000.service/session.slice/"
         "wireplumber.service\n0::/\n",
         "wireplumber.service"},
        {"pid 1's init.scope", "0::/init.scope\n", "init.scope"},
        {"the user's manager in its init.scope",
         "0::/user.slice/user-1000.slice/user@1000.service/init.scope\n", "init.scope"},
        {"an application instance",
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-gnome-firefox\\x2desr-4242.scope\n",
         std::nullopt},
        {"an application instance in a nested slice",
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-org.gnome.Terminal.slice/vte-spawn-5a1b.scope\n",
         std::nullopt},
        {"an application a desktop started as a service",
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-KDE-org.kde.konsole@a1b2c3.service\n",
         std::nullopt},
        {"an application activated over D-Bus",
         "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.kde.amarok.service\n",
         std::nullopt},
        {"a service whose name only begins like an application's",
         "0::/system.slice/apparmor.service\n", "apparmor.service"},
        {"a login session", "0::/user.slice/user-1000.slice/session-2.scope\n", std::nullopt},
        {"a login session, v1 name=systemd",
         "1:name=systemd:/user.slice/user-1000.slice/session-2.scope\n0::/\n", std::nullopt},
        {"a controller's own path is not the unit", "4:memory:/system.slice/cron.service\n0::/\n",
         std::nullopt},
        {"a controller group named name=systemd only in part",
         "3:cpu,name=systemd:/system.slice/cron.service\n", std::nullopt},
        {"either tracking path may say service (a helper moved in the unified hierarchy)",
         "1:name=systemd:/user.slice/user-0.slice/session-3.scope\n0::/pellmark-test-7.service\n",
         "pellmark-test-7.service"},
        {"a group a service delegated below itself is not the service",
         "0::/system.slice/docker.service/payload\n", std::nullopt},
        {"the root", "0::/\n", std::nullopt},
        {"a colon inside the path", "0::/system.slice/a:b.service\n", "a:b.service"},
        {"no final newline", "0::/system.slice/cron.service", "cron.service"},
        {"a bare suffix is no unit", "0::/.service\n", std::nullopt},
        {"a relative path is malformed", "0::system.slice/cron.service\n", std::nullopt},
        {"a line with one field", "0:/system.slice/cron.service\n", std::nullopt},
        {"a hierarchy other than 0 without controllers", "5::/system.slice/cron.service\n",
         std::nullopt},
        {"garbage", "garbage", std::nullopt},
        {"empty", "", std::nullopt},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's name
    // tells which one failed.
    for (const auto& row : rows) EXPECT_EQ(serviceUnit(row.text), row.unit) << row.name;
}

TEST(CgroupLines, TrackingPathsAndLeaves) {
    // The pids line is skipped although its path is well formed, and the two tracking paths come
    // back in the order of the text.
    EXPECT_EQ(serviceTrackingPaths("9:pids:/a\n1:name=systemd:/b/c.scope\n0::/d\n"),
              (std::vector<std::string_view>{"/b/c.scope", "/d"}));
    // A controller line, an empty line and a line of bare colons add no entry, not even an empty
    // one.
    EXPECT_TRUE(serviceTrackingPaths("7:memory:/x\n\n:::\n").empty());

    struct Row {
        std::string_view path;
        std::string_view leaf;
    };
    // A trailing slash does not hide the last name, so "/a/b/" gives "b". The root has no name of
    // its own and gives an empty leaf, just as an empty path does.
    const std::vector<Row> rows = {
        {"/system.slice/cron.service", "cron.service"},
        {"/init.scope", "init.scope"},
        {"/a/b/", "b"},
        {"/", ""},
        {"", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(cgroupLeaf(row.path), row.leaf) << row.path;
}

}  // namespace
}  // namespace tarnwick::procfs
