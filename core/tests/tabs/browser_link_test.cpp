/*
 * Checks how BrowserLink tells a user's browser instance from an automated one, picks the
 * arguments that open an address in the user's profile, and finds a browser's main processes. The
 * first two tests pass plain argument lists and the third uses fake process facts. The last one
 * starts real helpers, so that reading executables and arguments from the system is covered as
 * well.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/fake/fake_process_facts.h"
#include "tabs/browser_link.h"
#include "testing/eventually.h"
#include "testing/helper_processes.h"

namespace tarnwick {
namespace {

using Args = std::vector<std::string>;

TEST(BrowserLink, RecognisesAutomationInstances) {
    struct Row {
        Args arguments;
        bool automation;
    };
    // A data folder does not decide by its presence: the ones under Application Support count as
    // the user's, while one in /tmp and an empty value count as automation. `--no-headless` shows
    // that the word alone is not enough, and the last row that an automation switch outweighs a
    // user's folder.
    const std::vector<Row> rows = {
        {{}, false},
        {{"--headless=new"}, true},
        {{"--remote-debugging-port=9222"}, true},
        {{"--remote-debugging-pipe"}, true},
        {{"--user-data-dir=/tmp/playwright_chromiumdev_profile-X"}, true},
        {{"--user-data-dir=/Users/u/Library/Application Support/Google/Chrome"}, false},
        {{"--profile-directory=Profile 1"}, false},
        {{"--user-data-dir="}, true},
        {{"--no-headless"}, false},
        {{"--user-data-dir=/Users/u/Library/Application Support/X", "--headless"}, true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(BrowserLink::isAutomation(row.arguments), row.automation)
            << (row.arguments.empty() ? "(empty)" : row.arguments.front());
    }
}

TEST(BrowserLink, ChoosesLaunchArgumentsForTheUsersProfile) {
    const std::string url = "https://example.com/";
    const Args user = {"--profile-directory=Profile 2"};
    const Args userWithDir = {"--user-data-dir=/Users/u/Library/Application Support/Google/Chrome",
                              "--profile-directory=Default", "--flag"};
    const Args headless = {"--headless", "--user-data-dir=/tmp/x"};
    struct Row {
        const char* name;
        std::string url;
        std::vector<Args> running;
        std::optional<Args> expected;
    };
    // The expected list takes the data folder and profile switches from the user's running
    // instance and puts the address last; `--flag` is not carried over. With only automation
    // instances the address stands alone. nullopt is expected when no automation instance runs,
    // and for an address starting with `--`, which the browser would take as a switch.
    const std::vector<Row> rows = {
        {"no automation instance", url, {user, {}}, std::nullopt},
        {"nothing running", url, {}, std::nullopt},
        {"user beside a headless instance",
         url,
         {headless, user},
         Args{"--profile-directory=Profile 2", url}},
        {"user data folder and profile",
         url,
         {userWithDir, headless},
         Args{"--user-data-dir=/Users/u/Library/Application Support/Google/Chrome",
              "--profile-directory=Default", url}},
        {"only automation instances", url, {headless}, Args{url}},
        {"an address that reads as a switch",
         "--utility-cmd-prefix=/bin/sh",
         {headless, user},
         std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(BrowserLink::launchArguments(row.url, row.running), row.expected) << row.name;
}

TEST(BrowserLink, ListsMainProcessesOfOneExecutable) {
    FakeProcessFacts facts;
    // Apart from 10 and 14, each pid has one reason to be left out: 11 has a `--type` switch, 12
    // runs another executable, and the path of 15 ends in a slash. 0 has complete facts, so only
    // its number can rule it out.
    facts.executables = {{10, "/opt/browser/chrome"}, {11, "/opt/browser/chrome"},
                         {12, "/opt/other/chrome"},   {13, "/opt/browser/chrome"},
                         {14, "/opt/browser/chrome"}, {15, "/opt/browser/chrome/"},
                         {0, "/opt/browser/chrome"}};
    facts.argumentVectors = {{10, {"chrome", "--profile-directory=Default"}},
                             {11, {"chrome", "--type=gpu-process", "--x"}},
                             {12, {"chrome"}},
                             {14, {"chrome"}},
                             {15, {"chrome"}},
                             {0, {"chrome"}}};
    // 13 has no readable arguments and 16 no executable.
    auto found = BrowserLink::mainProcesses("/opt/browser/chrome",
                                            {10, 11, 12, 13, 14, 15, 16, 0, -1}, facts);
    // The program name at the front of each argument vector is dropped, which leaves 14 with an
    // empty list.
    EXPECT_EQ(found, (std::vector<BrowserLink::MainProcess>{{10, {"--profile-directory=Default"}},
                                                            {14, {}}}));
}

TEST(BrowserLink, FindsRealProcessesByExecutable) {
    testing::HelperProcesses helpers;
    // Both processes run the same executable, so only the `--type` switch can keep the renderer
    // out of the result.
    const auto user =
        helpers.startAs(PELLMARK_TEST_HELPER, {"helper", "--profile-directory=Profile 1"});
    const auto renderer =
        helpers.startAs(PELLMARK_TEST_HELPER, {"helper", "--type=renderer", "--lang=en"});
    ASSERT_GT(user.pid(), 0);
    ASSERT_GT(renderer.pid(), 0);
    // The kernel reports the resolved path of a running executable, so links in the build path
    // have to be resolved before the two are compared.
    const std::string executable = std::filesystem::canonical(PELLMARK_TEST_HELPER).string();
    const ProcessTools tools = ProcessTools::system();
    // Other tests may run helpers at the same time: look only at the two started here.
    auto mine = [&] {
        std::vector<BrowserLink::MainProcess> out;
        for (auto& p : BrowserLink::mainProcesses(executable, tools)) {
            if (p.pid == user.pid() || p.pid == renderer.pid()) out.push_back(p);
        }
        return out;
    };
    // posix_spawn returns once the child has executed the helper, but its /proc entry may lag.
    std::vector<BrowserLink::MainProcess> found;
    // The condition accepts any hit, the renderer included, and leaves the exact comparison to the
    // check below.
    testing::eventually([&] {
        found = mine();
        return !found.empty();
    });
    EXPECT_EQ(
        found,
        (std::vector<BrowserLink::MainProcess>{{user.pid(), {"--profile-directory=Profile 1"}}}));
}

}  // namespace
}  // namespace tarnwick
