/*
 * Checks how a process snapshot becomes a list of memory consumers. A browser's command line
 * yields a profile marker and label, and both go into the group key. Processes with equal keys are
 * merged and their megabytes added. The consumer list shows the result, largest first, with small
 * entries left out. Each test builds its own snapshot, so no state is shared.
 */
#include <gtest/gtest.h>

#include "classify/consumers.h"
#include "classify/instance_groups.h"
#include "proc_builder.h"

namespace tarnwick {
namespace {

using testing::Proc;
using testing::quiet_env;
using testing::snapshot_of;

// The kept list overrides the folder's location: /tmp/run/p1 is one-off on its own but Kept once
// run/p1 is listed. An entry may be the bare folder name or the parent/name label. Case matters,
// and a different parent, as in other/work, does not match.
TEST(ProfileTag, MarkersFromTheUserDataFolder) {
    struct Row {
        const char* cmd;
        std::vector<std::string> kept;
        ProfileMarker marker;
        const char* label;
    };
    // Labels join the last two folder names, but a hidden parent or the /tmp root is dropped, so
    // /Users/me/.agent/work gives work. The everyday Chrome folder contains a space; ending the
    // value at the first space would leave /Users/me/Library/Application to be judged instead.
    const Row rows[] = {
        {"chrome --user-data-dir=/var/folders/xy/T/puppeteer_dev_profile-abc --headless",
         {},
         ProfileMarker::OneOff,
         "T/puppeteer_dev_profile-abc"},
        {"chrome --user-data-dir=/tmp/puppeteer_dev_profile-abc",
         {},
         ProfileMarker::OneOff,
         "puppeteer_dev_profile-abc"},
        {"chrome --user-data-dir=/private/tmp/run/p1", {}, ProfileMarker::OneOff, "run/p1"},
        {"chrome --user-data-dir=/Users/me/.agent/profiles/work",
         {},
         ProfileMarker::Agent,
         "profiles/work"},
        {"chrome --user-data-dir=/Users/me/.agent/profiles/work",
         {"work"},
         ProfileMarker::Kept,
         "work"},
        {"chrome --user-data-dir=/Users/me/.agent/profiles/work",
         {"Work"},
         ProfileMarker::Agent,
         "profiles/work"},
        // Kept by the label the settings save for it, folder part and all.
        {"chrome --user-data-dir=/Users/me/.agent/profiles/work",
         {"profiles/work"},
         ProfileMarker::Kept,
         "profiles/work"},
        {"chrome --user-data-dir=/tmp/run/p1", {"run/p1"}, ProfileMarker::Kept, "run/p1"},
        {"chrome --user-data-dir=/Users/me/.agent/profiles/work",
         {"other/work"},
         ProfileMarker::Agent,
         "profiles/work"},
        {"chrome --user-data-dir=/Users/me/.agent/work",
         {},
         ProfileMarker::Agent,
         "work"},  // hidden parent
        {"chrome --user-data-dir=/home/me/runs/x/ --no-first-run",
         {},
         ProfileMarker::Agent,
         "runs/x"},
        {"chrome --user-data-dir=\"/home/me/runs/y\" --no-first-run",
         {},
         ProfileMarker::Agent,
         "runs/y"},
        {"chrome --user-data-dir=/w", {}, ProfileMarker::Agent, "w"},
        {"chrome --user-data-dir=rel", {}, ProfileMarker::Agent, "rel"},
        {"Google Chrome --user-data-dir=/Users/me/Library/Application Support/Google/Chrome",
         {},
         ProfileMarker::None,
         ""},
        {"chrome --user-data-dir=", {}, ProfileMarker::None, ""},
        {"chrome --user-data-dir=/", {}, ProfileMarker::None, ""},
        {"chrome --no-sandbox", {}, ProfileMarker::None, ""},
    };
    for (const auto& r : rows) {
        const auto tag = profile_tag(r.cmd, r.kept);
        EXPECT_EQ(tag.marker, r.marker) << r.cmd;
        EXPECT_EQ(tag.label, r.label) << r.cmd;
    }
}

TEST(InstanceGroups, KeysMembersAndVersions) {
    // Pids 10 and 11 merge once the helper suffix is gone, 20 to 22 once the version is cut off,
    // and 30 and 31 because both name the same profile folder. Pid 40 runs from a system path and
    // pid 50 is passed in as claimed, so neither forms a group.
    const auto s = snapshot_of({
        Proc(10, "Google Chrome", 500),
        Proc(11, "Google Chrome Helper (Renderer)", 300),
        Proc(20, "node-18", 200),
        Proc(21, "node-20", 100),
        Proc(22, "node-18", 50),
        Proc(30, "Google Chrome", 40).cmd("chrome --user-data-dir=/Users/me/.agent/profiles/run-7"),
        Proc(31, "Google Chrome", 30)
            .cmd("chrome --type=renderer --user-data-dir=/Users/me/.agent/profiles/run-7"),
        Proc(40, "mdworker_shared", 80).cmd("/System/Library/mdworker_shared"),
        Proc(50, "claimed-by-session", 70),
    });
    const auto groups = instance_groups(s.processes, {}, {50});
    // A wrong count must stop the test here, because reading past the end of the vector below is
    // undefined behaviour.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].key, "Google Chrome");
    EXPECT_EQ(groups[0].members.size(), 2u);
    EXPECT_EQ(groups[0].mb(), 800u);
    EXPECT_EQ(groups[1].key, "node");
    EXPECT_EQ(groups[1].versions, (std::vector<std::string>{"18", "20"}));
    EXPECT_EQ(groups[2].key, "Google Chrome [agent: profiles/run-7]");
    EXPECT_EQ(groups[2].display, "Google Chrome");
    EXPECT_EQ(groups[2].profile, "profiles/run-7");
}

// One --headless member makes the whole profile one-off: pid 30 alone would be tagged agent, but
// it shares its folder with headless pid 31. Pid 32 reaches the same key through its temporary
// folder. The other profile, keep-me, is unaffected and stays an agent one.
TEST(InstanceGroups, HeadlessAgentProfileIsOneOff) {
    const auto s = snapshot_of({
        Proc(30, "chrome", 40).cmd("chrome --user-data-dir=/home/me/.agent/profiles/run-7"),
        Proc(31, "chrome", 30)
            .cmd("chrome --type=gpu-process --user-data-dir=/home/me/.agent/profiles/run-7 "
                 "--headless"),
        // The same label from a temporary folder: one key, so one group.
        Proc(32, "chrome", 20).cmd("chrome --user-data-dir=/tmp/profiles/run-7"),
        Proc(40, "chrome", 10).cmd("chrome --user-data-dir=/home/me/.agent/profiles/keep-me"),
    });
    const auto groups = instance_groups(s.processes, {}, {});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].key, "Google Chrome [one-off: profiles/run-7]");
    EXPECT_EQ(groups[0].marker, ProfileMarker::OneOff);
    ASSERT_EQ(groups[0].members.size(), 3u);
    EXPECT_EQ(groups[0].members[0]->pid, 30);  // inventory order kept after the merge
    EXPECT_EQ(groups[0].members[2]->pid, 32);
    EXPECT_EQ(groups[1].key, "Google Chrome [agent: profiles/keep-me]");
}

TEST(Consumers, KindsProfilesDetailsAndFloor) {
    // The floor applies to a consumer's total, not to single processes: node's 30 MB and 20 MB
    // workers still count towards 90 + 30 + 20 = 140 MB.
    const auto s = snapshot_of({
        Proc(1, "Google Chrome", 900),
        Proc(2, "chrome", 300)
            .cmd("chrome --user-data-dir=/tmp/puppeteer_dev_profile-1 --headless"),
        Proc(3, "chrome", 200).cmd("chrome --user-data-dir=/home/me/.agent/profiles/work"),
        Proc(4, "chrome", 150).cmd("chrome --user-data-dir=/home/me/.agent/profiles/mine"),
        Proc(5, "claude", 400),
        Proc(6, "Slack", 120),
        Proc(7, "node", 90).cmd("node server.js"),
        Proc(8, "node", 30).cmd("npx -y @scope/mcp-server"),
        Proc(9, "node", 20).cmd("node --require ./hook.js server.js"),
        Proc(10, "python3", 49).cmd("python3 worker.py"),
        Proc(11, "ruby", 50).cmd("ruby app.rb"),
    });
    const auto list = consumers(s, quiet_env({"mine"}));
    struct Want {
        const char* name;
        const char* kind;
        std::uint64_t mb;
        std::optional<std::string> profile;
        std::optional<std::string> detail;
    };
    // In node's detail, pids 7 and 9 both run server.js, so 90 + 20 gives server 110 MB. The
    // ./hook.js after --require must not be taken for the script, or pid 9 would get a label of
    // its own.
    const std::vector<Want> want = {
        {"Google Chrome", "browser", 900, std::nullopt, std::nullopt},
        {"claude", "agent", 400, std::nullopt, std::nullopt},
        {"Google Chrome", "one_off_profile", 300, "puppeteer_dev_profile-1", std::nullopt},
        {"Google Chrome", "agent_profile", 200, "profiles/work", std::nullopt},
        {"Google Chrome", "kept_profile", 150, "mine", std::nullopt},
        {"node", "app", 140, std::nullopt, "server 110 MB, mcp-server 30 MB"},
        {"Slack", "app", 120, std::nullopt, std::nullopt},
        {"ruby", "app", 50, std::nullopt,
         "app.rb 50 MB"},  // 50 MB is kept, python3 at 49 MB is not
    };
    ASSERT_EQ(list.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(list[i].name, want[i].name) << i;
        EXPECT_EQ(list[i].kind, want[i].kind) << i;
        EXPECT_EQ(list[i].mb, want[i].mb) << i;
        EXPECT_EQ(list[i].profile, want[i].profile) << i;
        EXPECT_EQ(list[i].detail, want[i].detail) << i;
        // The claude process here is a plain agent without a session, so even that entry has no
        // root pid.
        EXPECT_FALSE(list[i].root_pid.has_value()) << i;
    }
    EXPECT_EQ(list[5].pids, (std::vector<std::int32_t>{7, 8, 9}));
}

// The one megabyte between Gamma and the others shows that exact sizes are compared. Alpha and
// Beta tie, so the sort has to be stable or they could come out in either order.
TEST(Consumers, EqualSizesKeepFormationOrder) {
    const auto s = snapshot_of({
        Proc(1, "Alpha", 812),
        Proc(2, "Beta", 812),
        Proc(3, "Gamma", 813),
    });
    const auto list = consumers(s, quiet_env());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "Gamma");
    EXPECT_EQ(list[1].name, "Alpha");
    EXPECT_EQ(list[2].name, "Beta");
}

// All three tie at 60 MB, so formation order fixes the indexes. Pid 1 has neither name nor
// executable and still keeps its row; pid 2 falls back to its executable.
TEST(Consumers, EmptyNamesAndCommandLinesDoNotBreakTheList) {
    const auto s = snapshot_of({
        Proc(1, "", 60),
        Proc(2, "", 60).exe("worker"),
        Proc(3, "node", 60),
    });
    const auto list = consumers(s, quiet_env());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "");
    EXPECT_EQ(list[1].name, "worker");
    EXPECT_EQ(list[2].detail, std::optional<std::string>("idle/runtime 60 MB"));
}

}  // namespace
}  // namespace tarnwick
