// The user's own browser on Linux, as real processes: a Chrome whose user-data folder is the
// everyday ~/.config/google-chrome and a Firefox in its ~/.mozilla/firefox profile stay the
// everyday browser, beside a Chrome in a throw-away folder, both in this process and through the
// built `tarnwick --json`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "advise/plan.h"
#include "classify/consumers.h"
#include "collect/snapshot.h"
#include "platform/platform.h"
#include "proc_builder.h"
#include "testing/helper_processes.h"
#include "testing/program_run.h"

namespace tarnwick {
namespace {

using testing::HelperProcesses;
using testing::Started;

// Starts four helper processes that carry the names and command lines of browsers, and keeps their
// folders and pids for the tests. The order of the members matters: h must exist before the folder
// paths that call h.dir(), and tok before the paths that contain it, because members are
// initialised in the order of declaration.
struct EverydayBrowsers {
    HelperProcesses h;
    std::string tok = std::to_string(::getpid());
    // A home of its own, so the folders are the everyday ones in name only.
    std::filesystem::path home = h.dir() / ("home-" + tok);
    std::string chrome_folder = (home / ".config" / "google-chrome").string();
    std::string firefox_folder = (home / ".mozilla" / "firefox" / "abcd.default-release").string();
    std::string throwaway_folder = (h.dir() / ("run-" + tok)).string();
    Started chrome, renderer, firefox, throwaway;

    EverydayBrowsers() {
        const std::string exe = "/opt/google/chrome/chrome";
        chrome =
            h.startAs("chrome", {exe, "--user-data-dir=" + chrome_folder}, {{"ALLOC_MB", "60"}});
        // The renderer names the same folder as the main Chrome process and differs by its --type
        // argument, so it should be listed under the same browser.
        renderer = h.startAs("chrome", {exe, "--type=renderer", "--user-data-dir=" + chrome_folder},
                             {{"ALLOC_MB", "60"}});
        firefox = h.startAs("firefox-esr",
                            {"/usr/lib/firefox-esr/firefox-esr", "-profile", firefox_folder},
                            {{"ALLOC_MB", "60"}});
        throwaway =
            h.startAs("chrome", {exe, "--user-data-dir=" + throwaway_folder}, {{"ALLOC_MB", "60"}});
    }

    // Collects the pids of all four helpers, taking every pid each one reports and not just the
    // spawned one, because the snapshot filter below must keep them all.
    std::vector<std::int32_t> all_pids() const {
        std::vector<std::int32_t> out;
        for (const auto* s : {&chrome, &renderer, &firefox, &throwaway})
            for (auto p : s->pids()) out.push_back(p);
        return out;
    }
};

// Finds the consumer that holds a pid, or returns nullptr. The pointer refers into the list passed
// in, so that list must outlive it.
const Consumer* consumer_of(const std::vector<Consumer>& list, std::int32_t pid) {
    for (const auto& c : list) {
        if (std::find(c.pids.begin(), c.pids.end(), pid) != c.pids.end()) return &c;
    }
    return nullptr;
}

// Runs the stages in this process, from snapshot to classification, consumers and planned actions,
// on real process data.
TEST(EverydayProfilesOnRealProcesses, TheUsersOwnBrowserIsNeverAThrowAwayProfile) {
    const EverydayBrowsers b;
    auto probe = make_system_probe();
    auto taken = take_snapshot(*probe);
    ASSERT_TRUE(taken.ok());
    Snapshot s = taken.value();
    const auto mine = b.all_pids();
    // Drops every process that is not a helper, so that programs already running on the machine
    // cannot change the result. The size check afterwards catches a helper that the snapshot
    // missed.
    std::erase_if(s.processes, [&](const ProcInfo& p) {
        return std::find(mine.begin(), mine.end(), p.pid) == mine.end();
    });
    ASSERT_EQ(s.processes.size(), mine.size());

    const EngineEnv env = testing::quiet_env();
    const Classification c = classify(s, env);
    const auto list = consumers(c);
    struct Row {
        const char* what;
        std::int32_t pid;
        const char* name;
        const char* kind;
        std::optional<std::string> profile;
    };
    // An everyday browser must have no profile at all. The throw-away one is named by the last two
    // parts of its path: a helper folder ending in x and a pid of 42 would give x/run-42.
    const Row rows[] = {
        {"everyday Chrome", b.chrome.spawned, "Google Chrome", "browser", std::nullopt},
        {"its renderer", b.renderer.spawned, "Google Chrome", "browser", std::nullopt},
        {"everyday Firefox", b.firefox.spawned, "firefox-esr", "browser", std::nullopt},
        {"throw-away Chrome", b.throwaway.spawned, "Google Chrome", "one_off_profile",
         b.h.dir().filename().string() + "/run-" + b.tok},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const Consumer* found = consumer_of(list, r.pid);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->name, r.name);
        EXPECT_EQ(found->kind, r.kind);
        EXPECT_EQ(found->profile, r.profile);
    }

    // Under pressure only the throw-away profile is offered for closing as a profile, and no
    // action that would close the everyday browser is marked safe to run unasked.
    const Thresholds t;
    // Level::Critical is passed in directly and not judged from the snapshot, so the plan does not
    // depend on how busy this machine is.
    const auto actions = plan_actions({s, t, Level::Critical, c, env.keep_profiles});
    for (const auto& a : actions) {
        // An action counts as touching the everyday browser if even one of its pids belongs to it;
        // the others are skipped.
        const bool everyday = std::any_of(a.pids.begin(), a.pids.end(), [&](std::int32_t pid) {
            return pid == b.chrome.spawned || pid == b.renderer.spawned || pid == b.firefox.spawned;
        });
        if (!everyday) continue;
        EXPECT_FALSE(a.auto_safe) << a.label;
        EXPECT_EQ(a.label.find("profile"), std::string::npos) << a.label;
    }
}

// Repeats the check through the built program. Its document covers the whole machine, with no
// filter, so each helper is looked up by pid.
TEST(EverydayProfilesOnRealProcesses, TheEnginesDocumentCallsThemBrowsers) {
    const EverydayBrowsers b;
    const auto run = testing::runProgram(TARNWICK_BINARY, {"--json"},
                                         {{"TARNWICK_CLAUDE_SESSIONS_DIR", b.h.dir().string()}});
    ASSERT_EQ(run.status, 0) << run.err;
    // With exceptions turned off, bad JSON yields a discarded value that is not an object, so the
    // next check fails and prints the output.
    const auto doc = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << run.out;
    const auto kind_of = [&](std::int32_t pid) -> std::string {
        for (const auto& c : doc["consumers"]) {
            const auto& pids = c["pids"];
            if (std::find(pids.begin(), pids.end(), pid) != pids.end()) return c["kind"];
        }
        // A pid that no consumer holds gives "none", which makes the failed comparison readable.
        return "none";
    };
    EXPECT_EQ(kind_of(b.chrome.spawned), "browser");
    EXPECT_EQ(kind_of(b.renderer.spawned), "browser");
    EXPECT_EQ(kind_of(b.firefox.spawned), "browser");
    EXPECT_EQ(kind_of(b.throwaway.spawned), "one_off_profile");
}

}  // namespace
}  // namespace tarnwick
