#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/command_runner.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
constexpr auto kExecutable = fs::perms::owner_all;

// Puts a folder of fake tools alone on PATH for the life of the guard.
class FakeToolPath {
public:
    FakeToolPath() {
        if (const char* old = std::getenv("PATH")) old_ = old;
        ::setenv("PATH", tools.path().c_str(), 1);
    }
    ~FakeToolPath() { ::setenv("PATH", old_.c_str(), 1); }
    void tool(const std::string& name, const std::string& script) {
        tools.write(name, "#!/bin/sh\n" + script, kExecutable);
    }
    testing::TempFolder tools;

private:
    std::string old_;
};

TEST(CommandRunner, RunsToolsFromThePath) {
    FakeToolPath path;
    path.tool("speak", "echo out; echo err >&2; exit 3\n");
    path.tool("args", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
    path.tool("stdin", "/bin/cat; echo done\n");
    path.tool("bytes", "printf 'caf\\303\\251 \\377!'\n");
    path.tool("big", "/usr/bin/head -c 1048576 /dev/zero | /usr/bin/tr '\\0' 'x'\n");
    path.tool("killed", "kill -9 $$\n");
    path.tools.write("plain", "not executable\n");

    struct Row {
        std::string name;
        std::vector<std::string> args;
        bool started;
        int status;
        std::string output;
    };
    const std::vector<Row> rows = {
        {"speak", {}, true, 3, "out\n"},  // standard error ignored, output kept on failure
        {"args", {"a b", "$HOME", "'q'", ""}, true, 0, "[a b]\n[$HOME]\n['q']\n[]\n"},
        {"stdin", {}, true, 0, "done\n"},  // empty standard input
        {"bytes", {}, true, 0, "caf\xC3\xA9 \xEF\xBF\xBD!"},
        {"killed", {}, true, -1, ""},
        {"missing-tool", {}, false, -1, ""},
        {"plain", {}, false, -1, ""},
    };
    for (const auto& r : rows) {
        const auto out = run_command(r.name, r.args);
        EXPECT_EQ(out.started, r.started) << r.name;
        EXPECT_EQ(out.exit_status, r.status) << r.name;
        EXPECT_EQ(out.output, r.output) << r.name;
    }
    EXPECT_EQ(run_command("big", {}).output, std::string(1 << 20, 'x'));
}

}  // namespace
}  // namespace tarnwick
