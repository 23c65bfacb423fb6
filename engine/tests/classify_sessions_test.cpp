#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "classify/agent_sessions.h"
#include "classify/consumers.h"
#include "proc_builder.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace {

using testing::Proc;
using testing::snapshot_of;

// The engine (pid 900) runs under a shell (899) under a terminal (898); two agent sessions run
// beside it, one nested inside the other's tree.
Snapshot machine() {
    return snapshot_of({
        Proc(898, "terminal", 10).ppid(1),
        Proc(899, "zsh", 5).ppid(898),
        Proc(900, "tarnwick", 3).ppid(899),
        Proc(500, "claude", 300).ppid(898).run(7500).cmd("claude"),
        Proc(501, "node", 80).ppid(500).cmd("node server.js"),
        Proc(502, "zsh", 4).ppid(500),
        Proc(503, "cargo", 40).ppid(502).cmd("cargo build"),
        Proc(504, "sysmon", 60).ppid(500).service(),
        Proc(505, "child-of-service", 60).ppid(504),
        Proc(600, "claude", 200).ppid(502).run(42),  // a session of its own, started from 500's
                                                     // shell
        Proc(601, "node", 20).ppid(600),
        Proc(700, "claude", 100).ppid(1).service(),
    });
}

EngineEnv env_for(const testing::TempFolder& dir) {
    EngineEnv env;
    env.sessions_folder = dir.path().string();
    env.self_pid = 900;
    return env;
}

TEST(AgentSessions, TreesNamesDetailsAndNesting) {
    testing::TempFolder dir;
    dir.write("500.json",
              R"({"name":"fix the build","cwd":"/home/me/src/pellmark/","status":"busy"})");
    dir.write("600.json", R"({"cwd":"/"})");
    const auto s = machine();
    const ProcessIndex index(s.processes);
    const auto sessions = agent_sessions(index, env_for(dir).sessions_folder, 900);
    ASSERT_EQ(sessions.consumers.size(), 2u);

    const auto& first = sessions.consumers[0];
    EXPECT_EQ(first.name, "fix the build");
    EXPECT_EQ(first.kind, "agent_session");
    EXPECT_EQ(first.root_pid, std::optional<std::int32_t>(500));
    // The service and what runs under it stay out; so does the nested session.
    EXPECT_EQ(first.pids, (std::vector<std::int32_t>{500, 501, 502, 503}));
    EXPECT_EQ(first.mb, 424u);
    EXPECT_EQ(first.detail, std::optional<std::string>("pellmark · busy · up 2h5m"));
    EXPECT_FALSE(first.profile.has_value());

    const auto& second = sessions.consumers[1];
    EXPECT_EQ(second.name, "Claude session");
    EXPECT_EQ(second.pids, (std::vector<std::int32_t>{600, 601}));
    EXPECT_EQ(second.detail, std::optional<std::string>("home · unknown · up 42s"));
    EXPECT_EQ(sessions.pids.size(), 6u);
}

TEST(AgentSessions, UnusableFilesAreSkippedOneByOne) {
    testing::TempFolder dir;
    dir.write("500.json", R"({"name":"good"})");
    std::filesystem::create_directory(dir.path() / "501.json");  // a directory
    dir.write("502.json", "");                                   // empty
    // Malformed, and three gigabytes that take no room: never read.
    std::filesystem::resize_file(dir.write("503.json", "{not json"), 3ull << 30);
    dir.write("601.json", "[1, 2]");                      // JSON, but not a session
    dir.write("4242.json", R"({"name":"gone"})");         // not running
    dir.write("899.json", R"({"name":"my own shell"})");  // the engine's ancestor
    dir.write("900.json", R"({"name":"the engine itself"})");
    dir.write("700.json", R"({"name":"a service"})");  // a service
    dir.write("1.json", R"({"name":"init"})");
    dir.write("-5.json", R"({"name":"negative"})");
    dir.write("abc.json", R"({"name":"not a pid"})");
    dir.write("600.txt", R"({"name":"wrong extension"})");
    ::mkfifo((dir.path() / "898.json").c_str(), 0600);  // must not block the run
    const auto s = machine();
    const ProcessIndex index(s.processes);
    const auto sessions = agent_sessions(index, dir.path().string(), 900);
    ASSERT_EQ(sessions.consumers.size(), 1u);
    EXPECT_EQ(sessions.consumers[0].name, "good");
    // Skipped sessions claim nothing: 600 (nested) belongs to the good one now that 601.json
    // failed.
    EXPECT_EQ(sessions.consumers[0].pids,
              (std::vector<std::int32_t>{500, 501, 502, 503, 600, 601}));
}

TEST(AgentSessions, MissingFolderGivesNone) {
    const auto s = machine();
    const ProcessIndex index(s.processes);
    EXPECT_TRUE(agent_sessions(index, "/nonexistent/pellmark-sessions", 900).consumers.empty());
    EXPECT_TRUE(agent_sessions(index, "", 900).consumers.empty());
}

TEST(AgentSessions, ParentCyclesEnd) {
    testing::TempFolder dir;
    dir.write("10.json", "{}");
    dir.write("20.json", "{}");
    const auto s = snapshot_of({
        Proc(10, "claude", 100).ppid(11),
        Proc(11, "node", 50).ppid(10),  // 10 and 11 are each other's parent
        Proc(12, "node", 25).ppid(11),
        Proc(20, "claude", 60).ppid(20),  // its own parent
        Proc(21, "node", 6).ppid(20),
        Proc(30, "tarnwick", 1).ppid(31),  // the engine's ancestry loops too
        Proc(31, "zsh", 1).ppid(30),
    });
    const ProcessIndex index(s.processes);
    const auto sessions = agent_sessions(index, dir.path().string(), 30);
    ASSERT_EQ(sessions.consumers.size(), 2u);
    EXPECT_EQ(sessions.consumers[0].pids, (std::vector<std::int32_t>{10, 11, 12}));
    EXPECT_EQ(sessions.consumers[0].mb, 175u);
    EXPECT_EQ(sessions.consumers[1].pids, (std::vector<std::int32_t>{20, 21}));
}

TEST(Consumers, SessionsJoinTheListAndClaimTheirProcesses) {
    testing::TempFolder dir;
    dir.write("500.json", R"({"name":"fix the build"})");
    const auto s = machine();
    const auto list = consumers(s, env_for(dir));
    // The session's node worker is not counted again under node; the other session's is (20 MB,
    // under the floor), and the service claude stands on its own.
    std::vector<std::string> names;
    for (const auto& c : list) names.push_back(c.name + "/" + c.kind + "/" + std::to_string(c.mb));
    EXPECT_EQ(names,
              (std::vector<std::string>{"fix the build/agent_session/644", "claude/agent/100",
                                        "sysmon/app/60", "child-of-service/app/60"}));
}

}  // namespace
}  // namespace tarnwick
