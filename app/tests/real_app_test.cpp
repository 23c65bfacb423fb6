// The built application started as a user starts it, against a private config, data and runtime
// folder, to see what it does to the settings file on disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/common/atomic_file.h"
#include "testing/eventually.h"
#include "testing/helper_processes.h"
#include "testing/program_run.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A copy of the application in a folder of its own, so that no engine lies beside it and every
// refresh fails at once without running anything; its private folders; and its runs.
class RealApp {
public:
    RealApp() {
        fs::copy_file(TARNWICK_APP_BINARY, folder_.path() / "Tarnwick");
        fs::create_directories(folder_.path() / "runtime");
        fs::permissions(folder_.path() / "runtime", fs::perms::owner_all);
        fs::create_directories(settingsFile().parent_path());
    }

    fs::path settingsFile() const {
        return folder_.path() / "config" / "Pellmark" / "Tarnwick.json";
    }
    const testing::TempFolder& folder() const { return folder_; }

    // Starts a copy; its standard error (the system log's echo) goes to "<name>.err". `engine`:
    // the engine it runs (none by default).
    std::unique_ptr<testing::ChildProcess> start(
        const std::string& name, const std::string& engine = "/nonexistent/tarnwick",
        const std::vector<std::string>& moreEnvironment = {}) const {
        const auto& f = folder_.path();
        std::vector<std::string> argv = {
            "env",
            "-i",
            "HOME=" + f.string(),
            "XDG_CONFIG_HOME=" + (f / "config").string(),
            "XDG_DATA_HOME=" + (f / "data").string(),
            "XDG_RUNTIME_DIR=" + (f / "runtime").string(),
            "PATH=/nonexistent",
            "TARNWICK_ENGINE=" + engine,
            "TARNWICK_LOG_STDERR=1",
            "QT_QPA_PLATFORM=offscreen",
            "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus",
        };
        argv.insert(argv.end(), moreEnvironment.begin(), moreEnvironment.end());
        argv.push_back((f / "Tarnwick").string());
        return std::make_unique<testing::ChildProcess>(argv, f / (name + ".out"),
                                                       f / (name + ".err"));
    }
    std::string errorsOf(const std::string& name) const {
        return readWholeFile(folder_.path() / (name + ".err")).value_or("");
    }

private:
    testing::TempFolder folder_;
};

void putFile(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

TEST(RealApp, ASecondCopyLeavesTheSettingsFileAlone) {
    RealApp app;
    putFile(app.settingsFile(), R"({"autopilotEnabled": true, "hasSeenWelcome": true})");
    auto first = app.start("first");
    // Up and running: it has migrated the legacy flag and finished starting.
    ASSERT_TRUE(testing::eventually(
        [&] { return app.errorsOf("first").find("no system tray") != std::string::npos; }, 30s))
        << app.errorsOf("first");
    EXPECT_NE(readWholeFile(app.settingsFile()).value_or("").find("\"autopilotMode\""),
              std::string::npos);
    // Its own start-up writes (the migration, the notification-permission flag) come before the
    // line above; from here on a copy without an engine or a tray writes nothing by itself.

    // A file the second copy would migrate again if it touched it.
    const std::string legacy = R"({"autopilotEnabled": true, "hasSeenWelcome": true})";
    putFile(app.settingsFile(), legacy);
    const auto past = fs::file_time_type::clock::now() - 24h;
    fs::last_write_time(app.settingsFile(), past);

    auto second = app.start("second");
    const auto status = second->wait(30s);
    ASSERT_TRUE(status) << "the second copy did not leave";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(readWholeFile(app.settingsFile()), legacy);
    EXPECT_EQ(fs::last_write_time(app.settingsFile()), past);
    EXPECT_EQ(std::distance(fs::directory_iterator(app.settingsFile().parent_path()), {}), 1);
    EXPECT_EQ(first->wait(0ms), std::nullopt) << "the first copy still runs";
}

// An engine run in flight when the application is killed ends with it instead of carrying on
// under pid 1.
TEST(RealApp, AnEngineRunEndsWithTheApplication) {
    RealApp app;
    putFile(app.settingsFile(), R"({"hasSeenWelcome": true})");
    const fs::path started = app.folder().path() / "engine-pid";
    const fs::path engine = app.folder().path() / "slow-engine";
    putFile(engine, "#!/bin/sh\necho $$ > '" + started.string() + "'\nexec /bin/sleep 600\n");
    fs::permissions(engine, fs::perms::owner_all);
    pid_t enginePid = 0;
    {
        auto running = app.start("app", engine.string());
        ASSERT_TRUE(testing::eventually(
            [&] {
                std::ifstream(started) >> enginePid;
                return enginePid > 0;
            },
            30s))
            << app.errorsOf("app");
        ASSERT_EQ(::kill(running->pid(), SIGKILL), 0);
        ASSERT_TRUE(running->wait(30s));
    }
    EXPECT_TRUE(
        testing::eventually([&] { return !testing::HelperProcesses::isRunning(enginePid); }, 30s))
        << "the engine run " << enginePid << " outlived the application";
}

// TARNWICK_PRESSURE_FILE: the stall total of that file is polled, as a normal user's kernel
// before 6.5 leaves no other way; the log says so at start.
TEST(RealApp, APressureFileIsPolledInsteadOfTheTrigger) {
    RealApp app;
    putFile(app.settingsFile(), R"({"hasSeenWelcome": true})");
    const fs::path pressure = app.folder().path() / "pressure";
    putFile(pressure, "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n");
    auto running =
        app.start("app", "/nonexistent/tarnwick", {"TARNWICK_PRESSURE_FILE=" + pressure.string()});
    const std::string said =
        "memory pressure: reading the stall total at every refresh and halfway between (no "
        "trigger asked for on " +
        pressure.string() + ")";
    EXPECT_TRUE(testing::eventually(
        [&] { return app.errorsOf("app").find(said) != std::string::npos; }, 30s))
        << app.errorsOf("app");
}

TEST(RealApp, AnUnreadableSettingsFileIsKeptAsideAndSaid) {
    RealApp app;
    const std::string cutShort = R"({"autopilotMode": "ask", "keptProfileNames": ["work", "te)";
    putFile(app.settingsFile(), cutShort);
    auto run = app.start("run");
    ASSERT_TRUE(testing::eventually(
        [&] { return app.errorsOf("run").find("no system tray") != std::string::npos; }, 30s))
        << app.errorsOf("run");
    const std::string errors = app.errorsOf("run");
    EXPECT_NE(
        errors.find("[tarnwick] could not read the settings file: " + app.settingsFile().string() +
                    " is not a complete JSON object; kept it as"),
        std::string::npos)
        << errors;

    fs::path aside;
    for (const auto& entry : fs::directory_iterator(app.settingsFile().parent_path())) {
        if (entry.path().filename().string().starts_with("Tarnwick.unreadable-"))
            aside = entry.path();
    }
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(readWholeFile(aside), cutShort);
    EXPECT_EQ(aside.extension(), ".json");
    // The new file is the defaults, written whole.
    EXPECT_NE(readWholeFile(app.settingsFile()).value_or("").find("\"autopilotMode\": \"off\""),
              std::string::npos);
}

TEST(RealApp, SettingsThatCannotBeSavedAreLoggedNotIgnored) {
    RealApp app;
    // The config folder's "Pellmark" is a plain file: nothing can be saved, also by root.
    fs::remove(app.settingsFile().parent_path());
    putFile(app.settingsFile().parent_path(), "in the way");
    auto run = app.start("run");
    ASSERT_TRUE(testing::eventually(
        [&] { return app.errorsOf("run").find("no system tray") != std::string::npos; }, 30s))
        << app.errorsOf("run");
    EXPECT_NE(app.errorsOf("run").find("[tarnwick] could not save the settings to " +
                                       app.settingsFile().string()),
              std::string::npos)
        << app.errorsOf("run");
    EXPECT_EQ(run->wait(0ms), std::nullopt) << "it keeps running";
}

TEST(RealApp, HelpAndVersionAnswerWithoutADisplay) {
    // No display, no platform plugin chosen and no bus: a QApplication could not even start.
    const std::map<std::string, std::string> noDisplay = {
        {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}};
    struct Row {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Row> rows = {
        {{"--version"}, "Pellmark " PELLMARK_VERSION "\n"},
        {{"-V"}, "Pellmark " PELLMARK_VERSION "\n"},
        {{"-platform", "offscreen", "--version"}, "Pellmark " PELLMARK_VERSION "\n"},
        {{"--help"}, "Usage: "},
        {{"-h"}, "Usage: "},
    };
    for (const auto& row : rows) {
        const auto run = testing::runProgram(TARNWICK_APP_BINARY, row.args, noDisplay);
        EXPECT_EQ(run.status, 0) << row.args.front() << ": " << run.err;
        EXPECT_NE(run.out.find(row.out), std::string::npos) << row.args.front() << ": " << run.out;
        EXPECT_EQ(run.err, "") << row.args.front();
    }
}

}  // namespace
}  // namespace tarnwick
