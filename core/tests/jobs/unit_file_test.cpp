/*
 * Checks the reading of unit files from the bottom up: sections and keys first, then command lines
 * and time spans, then the whole step from a service's text and its companion units to a job with
 * program, arguments, triggers and log path. Further tests cover service text that makes no job
 * and the rule for which service names are accepted. Everything works on strings passed in, so no
 * unit file has to exist on disk.
 */
#include <gtest/gtest.h>

#include "jobs/unit_file.h"
#include "jobs/unit_name.h"

namespace tarnwick {
namespace {

TEST(UnitFile, ReadsSectionsCommentsContinuationsAndResets) {
    const auto unit = UnitFile::parse(
        "# a comment\n"
        "[Unit]\n"
        "Description = Sync agent \n"
        "; another comment\n"
        "[Service]\n"
        "ExecStart=/usr/bin/first\n"
        "ExecStart=\n"
        "ExecStart=/usr/bin/sync \\\n"
        "   --quiet\n"
        "Environment=A=1\n"
        "Environment=B=2\n"
        "Orphan line without equals\n"
        "[Install]\n"
        "WantedBy=default.target\n");
    EXPECT_EQ(unit.value("Unit", "Description"), "Sync agent");
    // The empty ExecStart= clears the one before it, so /usr/bin/first is gone. The continued line
    // is joined with a space and loses its leading blanks; together with the space before the
    // backslash that makes two.
    EXPECT_EQ(unit.values("Service", "ExecStart"),
              (std::vector<std::string>{"/usr/bin/sync  --quiet"}));
    // Repeated keys add up in the order of the file as long as no empty one resets them.
    EXPECT_EQ(unit.values("Service", "Environment"), (std::vector<std::string>{"A=1", "B=2"}));
    EXPECT_EQ(unit.value("Install", "WantedBy"), "default.target");
    // The key exists, but in Install: a lookup stays within the section it names.
    EXPECT_EQ(unit.value("Service", "WantedBy"), std::nullopt);
}

TEST(UnitFile, SplitsCommandLinesLikeSystemd) {
    struct Row {
        const char* text;
        std::vector<std::string> words;
    };
    // Quotes of either kind keep a word together and are dropped from it, and a backslash keeps
    // the space after it. Text without words gives an empty list, not one empty word.
    const Row rows[] = {
        {"/bin/a b  c", {"/bin/a", "b", "c"}},
        {"/bin/sh -c \"echo hi; sleep 1\"", {"/bin/sh", "-c", "echo hi; sleep 1"}},
        {"/bin/x 'single quoted' tail", {"/bin/x", "single quoted", "tail"}},
        {"/bin/x a\\ b", {"/bin/x", "a b"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Row& row : rows) EXPECT_EQ(splitUnitCommandLine(row.text), row.words) << row.text;
}

TEST(UnitFile, ReadsTimeSpans) {
    struct Row {
        const char* text;
        std::optional<std::int64_t> seconds;
    };
    // A bare number counts as seconds and parts add up with or without a space: 1h30m is 3600 +
    // 1800 = 5400. The result is in whole seconds, so 500ms gives 0, which is not the same as no
    // value for a text that cannot be read.
    const Row rows[] = {
        {"90", 90},     {"15min", 900},     {"1h 30min", 5400},     {"2d", 172800},
        {"1w", 604800}, {"5 s", 5},         {"1h30m", 5400},        {"500ms", 0},
        {"1.5h", 5400}, {"", std::nullopt}, {"soon", std::nullopt}, {"5 parsecs", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(parseTimeSpanSeconds(row.text), row.seconds) << row.text;
}

// One row per thing a unit file can say, each showing up in the job the list shows.
TEST(UnitFile, DescribesAServiceAsAJob) {
    struct Row {
        const char* name;
        std::string service;
        UnitCompanions companions;
        std::string program;
        std::vector<std::string> arguments;
        std::vector<std::string> triggers;
        // Only an output that goes to a file gives a path, here with "append:" or "file:" in
        // front. With StandardOutput=journal there is none, so the path of StandardError is taken.
        std::optional<std::string> logPath;
    };
    const std::string plain = "[Service]\nExecStart=/usr/bin/agent --serve\n";
    UnitCompanions timerEvery;
    // With both keys present, the repeating interval alone is shown: "Every 15 min", with nothing
    // for the 5 minutes after boot.
    timerEvery.timerText = "[Timer]\nOnUnitActiveSec=15min\nOnBootSec=5min\n";
    UnitCompanions timerBoot;
    timerBoot.timerText = "[Timer]\nOnBootSec=2h\n";
    UnitCompanions timerCalendar;
    // Each OnCalendar line becomes a trigger of its own, in the order of the file.
    timerCalendar.timerText = "[Timer]\nOnCalendar=Mon *-*-* 09:00:00\nOnCalendar=daily\n";
    UnitCompanions pathWatch;
    pathWatch.pathText = "[Path]\nPathChanged=/home/u/inbox\n";
    pathWatch.pathUnitPath = "/etc/systemd/user/watch.path";
    UnitCompanions pathBare;
    // This path unit names no path to watch, yet having one at all must still give "On file
    // change".
    pathBare.pathText = "[Unit]\nDescription=nothing named\n";
    pathBare.pathUnitPath = "/etc/systemd/user/bare.path";
    UnitCompanions socket;
    socket.socketText = "[Socket]\nListenStream=8080\n";

    // In ExecStart, the marks "-" and "!" before the path are not part of the program. "@" makes
    // the next word the first argument, so the program stays /usr/bin/daemon while the arguments
    // start with my-daemon. Restart=no counts as not kept alive, and "On demand" appears only when
    // no other trigger was found.
    const Row rows[] = {
        {"plain.service",
         plain,
         {},
         "/usr/bin/agent",
         {"/usr/bin/agent", "--serve"},
         {"On demand"},
         std::nullopt},
        {"prefixed.service",
         "[Service]\nExecStart=-!/usr/bin/tool run\n",
         {},
         "/usr/bin/tool",
         {"/usr/bin/tool", "run"},
         {"On demand"},
         std::nullopt},
        {"argv0.service",
         "[Service]\nExecStart=@/usr/bin/daemon my-daemon --fg\n",
         {},
         "/usr/bin/daemon",
         {"my-daemon", "--fg"},
         {"On demand"},
         std::nullopt},
        {"kept.service",
         plain + "Restart=on-failure\n",
         {},
         "/usr/bin/agent",
         {"/usr/bin/agent", "--serve"},
         {"Kept alive"},
         std::nullopt},
        {"notkept.service",
         plain + "Restart=no\n",
         {},
         "/usr/bin/agent",
         {"/usr/bin/agent", "--serve"},
         {"On demand"},
         std::nullopt},
        {"login.service",
         plain + "Restart=always\n[Install]\nWantedBy=default.target\n",
         {},
         "/usr/bin/agent",
         {"/usr/bin/agent", "--serve"},
         {"Kept alive", "At login"},
         std::nullopt},
        {"every.service",
         plain,
         timerEvery,
         "/usr/bin/agent",
         {"/usr/bin/agent", "--serve"},
         {"Every 15 min"},
         std::nullopt},
        {"boot.service",
         plain,
         timerBoot,
         "/usr/bin/agent",
         {"/usr/bin/agent", "--serve"},
         {"Every 2 h"},
         std::nullopt},
        {"calendar.service",
         plain,
         timerCalendar,
         "/usr/bin/agent",
         {"/usr/bin/agent", "--serve"},
         {"Monday at 09:00", "daily at 00:00"},
         std::nullopt},
        {"watch.service",
         plain,
         pathWatch,
         "/usr/bin/agent",
         {"/usr/bin/agent", "--serve"},
         {"On file change"},
         std::nullopt},
        {"bare.service",
         plain,
         pathBare,
         "/usr/bin/agent",
         {"/usr/bin/agent", "--serve"},
         {"On file change"},
         std::nullopt},
        {"socket.service",
         plain,
         socket,
         "/usr/bin/agent",
         {"/usr/bin/agent", "--serve"},
         {"On connection"},
         std::nullopt},
        {"logs.service",
         plain + "StandardOutput=append:/var/log/agent.log\n",
         {},
         "/usr/bin/agent",
         {"/usr/bin/agent", "--serve"},
         {"On demand"},
         "/var/log/agent.log"},
        {"errlog.service",
         plain + "StandardOutput=journal\nStandardError=file:/tmp/err.log\n",
         {},
         "/usr/bin/agent",
         {"/usr/bin/agent", "--serve"},
         {"On demand"},
         "/tmp/err.log"},
    };
    for (const Row& row : rows) {
        auto job = jobFromServiceUnit(row.service, row.name, "/units/" + std::string(row.name),
                                      JobScope::user, row.companions);
        // Stops here if there is no job, since the lines below read through the result.
        ASSERT_TRUE(job) << row.name;
        EXPECT_EQ(job->label, row.name);
        EXPECT_EQ(job->definitionPath, "/units/" + std::string(row.name));
        EXPECT_EQ(job->program, row.program) << row.name;
        EXPECT_EQ(job->arguments, row.arguments) << row.name;
        EXPECT_EQ(job->triggers(), row.triggers) << row.name;
        EXPECT_EQ(job->logPath(), row.logPath) << row.name;
    }
}

TEST(UnitFile, SystemUnitsStartAtBootAndUnitsWithoutACommandAreNoJobs) {
    auto daemon = jobFromServiceUnit(
        "[Service]\nExecStart=/usr/sbin/d\n[Install]\nWantedBy=multi-user.target\n", "d.service",
        "/etc/systemd/system/d.service", JobScope::system);
    ASSERT_TRUE(daemon);
    // In the system scope WantedBy=multi-user.target reads "At boot"; the user unit login.service
    // above reads "At login".
    EXPECT_EQ(daemon->triggers(), std::vector<std::string>{"At boot"});

    EXPECT_FALSE(
        jobFromServiceUnit("[Service]\nType=oneshot\n", "x.service", "/x", JobScope::user));
    // The last ExecStart= clears the command, so this is the same as having none. Below, an
    // ExecStart in the wrong section and text without any section must give no job either.
    EXPECT_FALSE(jobFromServiceUnit("[Service]\nExecStart=/bin/a\nExecStart=\n", "x.service", "/x",
                                    JobScope::user));
    EXPECT_FALSE(
        jobFromServiceUnit("[Unit]\nExecStart=/bin/a\n", "x.service", "/x", JobScope::user));
    EXPECT_FALSE(
        jobFromServiceUnit("\x7f\x45\x4c\x46 binary junk", "x.service", "/x", JobScope::user));
}

// These names end up as arguments of systemctl and journalctl, so the rule lists what is allowed
// rather than what is not.
TEST(UnitName, AcceptsOnlySystemdServiceNames) {
    for (const char* good : {"sync.service", "a.service", "getty@tty1.service",
                             "sys-devices-x\\x2dy.service", "user:name_1-2.service"}) {
        EXPECT_TRUE(isValidServiceName(good)) << good;
    }
    // 247 letters and the 8 of ".service" make 255, the longest name accepted; the last bad name
    // below adds one letter and is refused at 256.
    const std::string longest = std::string(247, 'a') + ".service";
    EXPECT_TRUE(isValidServiceName(longest));
    // Besides separators and a leading dash, this covers a name that is only the suffix, another
    // unit type, letters outside ASCII and a line break in the middle.
    for (std::string bad :
         {std::string(".service"), std::string("-x.service"), std::string("--help.service"),
          std::string("sync"), std::string("sync.timer"), std::string("a b.service"),
          std::string("a;b.service"), std::string("a/b.service"), std::string("a$b.service"),
          std::string("caf\xC3\xA9.service"), std::string("a\nb.service"), std::string(""),
          "a" + longest}) {
        EXPECT_FALSE(isValidServiceName(bad)) << bad;
    }
    // Nothing between the @ and the suffix makes a template; with tty1 there it is a unit that can
    // run.
    EXPECT_TRUE(isTemplateName("getty@.service"));
    EXPECT_FALSE(isTemplateName("getty@tty1.service"));
}

}  // namespace
}  // namespace tarnwick
