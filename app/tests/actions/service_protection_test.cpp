// A process of the service manager (here a helper moved into a real cgroup named like a service)
// is never signalled, whichever path asks to end it: the dashboard's Close, the process list's
// End, removing the application, stopping a session, and the autopilot. Each refusal is told the
// way that path tells it. Making a cgroup needs root; elsewhere the test is skipped with the
// reason.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/actions/ending_texts.h"
#include "support/app_harness.h"
#include "support/test_application.h"
#include "testing/helper_processes.h"
#include "testing/unit_cgroup.h"

namespace tarnwick {
namespace {

// The "end" trace lines with `path` and `source`.
std::vector<nlohmann::json> endLines(const test::AppHarness& h, const std::string& path,
                                     const std::string& source) {
    std::vector<nlohmann::json> out;
    for (const auto& line : h.traceLines()) {
        if (line.value("event", "") == "end" && line.value("path", "") == path &&
            line.value("source", "") == source) {
            out.push_back(line);
        }
    }
    return out;
}

TEST(ServiceProtection, EveryPathRefusesAProcessOfAServiceAndSaysSo) {
    testing::UnitCgroup service("worker.service");
    if (!service.made()) GTEST_SKIP() << service.whyNot();
    testing::HelperProcesses helpers;
    const Pid worker = helpers.start({});
    ASSERT_TRUE(service.add(worker));

    // Memory is tight and the engine offers to quit the worker, which the autopilot may do alone;
    // the worker also runs as an agent session's root. The engine says so from the first refresh
    // on, so no refresh in flight can bring another document.
    test::Document doc;
    doc.level("Warn", "Tight")
        .consumer("worker", "app", 40, {worker})
        .action("Quit worker", {worker}, 40, "quit", true)
        .session("worker session", {worker}, worker);
    test::AppHarness h;
    h.signals().allow(worker);  // a signal that got past the protection would reach it
    h.serve(doc);
    ASSERT_TRUE(h.startAndWait());
    h.app().selectAutopilotMode(AutopilotMode::automatic);  // and refreshes

    // The autopilot: it closes the action at once, and nothing is signalled, so nothing is
    // announced and the refusal is in the trace.
    ASSERT_TRUE(test::waitUntil([&] { return !endLines(h, "perform", "autopilot").empty(); }));
    const auto autopilot = endLines(h, "perform", "autopilot").front();
    EXPECT_EQ(autopilot["signaled"], nlohmann::json::array());
    EXPECT_EQ(autopilot["denied"], nlohmann::json::array({worker}));
    for (const auto& post : h.notifier().posts) {
        EXPECT_FALSE(post.title.startsWith(QStringLiteral("Autopilot closed")))
            << post.title.toStdString();
    }

    ActionRunner& runner = h.app().actions();
    auto request = [&](const std::string& source) {
        return ActionRunner::Request{source, ActionCause::autopilot("none"),
                                     h.store().startTimesOf({worker})};
    };
    ASSERT_TRUE(h.store().snapshot() && h.store().snapshot()->consumers);
    ASSERT_EQ(h.store().snapshot()->advice.actions.size(), 1u);
    ASSERT_EQ(h.store().snapshot()->consumers->size(), 2u);
    const EngineAction quit = h.store().snapshot()->advice.actions.front();
    const EngineConsumer session = h.store().snapshot()->consumers->back();

    // Close from the dashboard.
    const auto closed = test::awaitOutcome<std::vector<Pid>>(
        [&](auto done) { runner.perform(quit, true, request("dashboard"), done); });
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(EndingTexts::closeStatus("Quit worker", closed.size(), 1, true),
              "Quit worker: 0 of 1 processes killed");
    EXPECT_EQ(endLines(h, "perform", "dashboard").at(0)["denied"], nlohmann::json::array({worker}));

    // End from the process list: refused, with the reason.
    const auto ended = test::awaitOutcome<ProcessEnder::EndOutcome>([&](auto done) {
        runner.endProcesses({worker}, "worker", true, request("dashboard"), done);
    });
    EXPECT_TRUE(ended.ended.empty());
    EXPECT_EQ(ended.denied, std::vector<Pid>{worker});
    EXPECT_EQ(
        ended.failure,
        "Linux did not let Pellmark end worker. It belongs to another user or to the system.");
    EXPECT_EQ(EndingTexts::endProcessStatus({}, ended.ended, ended.denied.size(), "worker",
                                            ended.failure),
              *ended.failure);

    // Remove the application: the worker is left running as a system process.
    const auto removed = test::awaitOutcome<AppRemover::Result>(
        [&](auto done) { runner.removeApp({worker}, "worker", 40, request("dashboard"), done); });
    EXPECT_TRUE(removed.ended.empty());
    EXPECT_EQ(removed.skipped, std::vector<Pid>{worker});
    EXPECT_EQ(EndingTexts::removeAppStatus("worker", removed),
              "worker had nothing Pellmark could end. 1 system process left running");
    EXPECT_EQ(endLines(h, "removeApp", "dashboard").at(0)["skipped"],
              nlohmann::json::array({worker}));

    // Stop the session rooted at the worker: nothing is stopped, and the trace says why.
    const auto stopped = test::awaitOutcome<std::vector<Pid>>(
        [&](auto done) { runner.stopAgentSession(session, request("menu"), done); });
    EXPECT_TRUE(stopped.empty());
    EXPECT_EQ(endLines(h, "stopAgentSession", "menu").at(0)["denied"],
              nlohmann::json::array({worker}));

    const auto sent = h.signals().pidsSent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), worker), 0) << "no signal was even tried";
    EXPECT_TRUE(helpers.settled(worker, 5)) << "the worker got no signal";
    EXPECT_TRUE(testing::HelperProcesses::isRunning(worker));
    EXPECT_TRUE(h.store().activityActions().empty()) << "nothing ended, nothing recorded";
}

}  // namespace
}  // namespace tarnwick
