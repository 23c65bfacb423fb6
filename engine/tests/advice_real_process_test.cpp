// Classification and advice on real processes: the sleeping test helper started as browsers,
// runtime workers, a detached runtime tree and an agent session, then seen through the real
// Linux inventory, once in this process and once through the built `tarnwick --json`.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "advise/breakdown.h"
#include "advise/plan.h"
#include "classify/consumers.h"
#include "collect/snapshot.h"
#include "common/size_text.h"
#include "platform/platform.h"
#include "testing/helper_processes.h"
#include "testing/program_run.h"
#include "testing/temp_folder.h"

namespace tarnwick {
namespace {

using testing::HelperProcesses;
using testing::Started;

const std::string k_chrome = "/opt/google/chrome/chrome";
const std::string k_firefox = "/usr/lib/firefox-esr/firefox-esr";

// Finds a pid with no process behind it. Signal 0 sends nothing and just tests for existence;
// ESRCH means no such process, while EPERM would mean one exists under another user. The search
// goes 4,000,000, then 3,992,081 and so on, and gives 0 if no candidate is free.
std::int32_t dead_pid() {
    for (std::int32_t pid = 4'000'000; pid > 100'000; pid -= 7919) {
        if (::kill(pid, 0) != 0 && errno == ESRCH) return pid;
    }
    return 0;
}

// A desktop's worth of processes; names, paths and scripts carry this test's pid so that
// concurrent runs on the same machine never mix.
struct Desktop {
    // Members are initialized in the order written here, and some need earlier ones: sessions
    // needs sessions_dir, keep needs tok, and one_off_dir needs both h and tok. Moving them ahead
    // of those would read objects not yet built.
    HelperProcesses h{testing::Orphans::goToTheSystem};
    std::string tok = std::to_string(::getpid());
    testing::TempFolder sessions_dir;
    std::filesystem::path sessions = sessions_dir.path();
    std::string keep = "keep-" + tok + ",other";
    std::string one_off_dir = (h.dir() / "agent-runs" / ("run-" + tok)).string();
    Started chrome_main, renderer1, renderer2, kept, agent_main, agent_renderer, server, worker,
        detached, firefox, content, session;

    Desktop() {
        // The same --user-data-dir on the main process and both renderers is what the tests expect
        // to join the three into one one-off profile.
        const std::string one_off = "--user-data-dir=" + one_off_dir;
        chrome_main = h.startAs("chrome", {k_chrome, one_off, "--headless"},
                                {{"DETACH", "1"}, {"ALLOC_MB", "60"}});
        renderer1 = h.startAs("chrome", {k_chrome, "--type=renderer", one_off, "--headless"},
                              {{"ALLOC_MB", "30"}});
        renderer2 = h.startAs("chrome", {k_chrome, "--type=renderer", one_off, "--headless"},
                              {{"ALLOC_MB", "30"}});
        // The folder lies under .agent, yet the tests expect kept_profile rather than
        // agent_profile, because its last part, keep- plus the token, is on the keep list.
        kept = h.startAs(
            "chrome",
            {k_chrome, "--user-data-dir=/nonexistent-pellmark/.agent/profiles/keep-" + tok},
            {{"ALLOC_MB", "60"}});
        const std::string agent = "--user-data-dir=/nonexistent-pellmark/agents/work-" + tok;
        agent_main = h.startAs("chrome", {k_chrome, agent}, {{"ALLOC_MB", "60"}});
        agent_renderer =
            h.startAs("chrome", {k_chrome, "--type=renderer", agent}, {{"ALLOC_MB", "50"}});
        server =
            h.startAs("node", {"node", "/srv/app/server-" + tok + ".js"}, {{"ALLOC_MB", "200"}});
        worker = h.startAs("python3", {"python3", "-u", "/srv/app/worker-" + tok + ".py"},
                           {{"ALLOC_MB", "60"}});
        detached =
            h.startAs("node", {"node", "detached-api-" + tok + ".js"},
                      {{"DETACH", "1"}, {"DEPTH", "1"}, {"FANOUT", "2"}, {"ALLOC_MB", "40"}}, 3);
        firefox = h.startAs("firefox-esr", {k_firefox}, {{"ALLOC_MB", "60"}});
        // The process name set here is 15 characters long, the most Linux keeps, and says nothing
        // of Firefox; grouping has to rely on the executable.
        content = h.startAs("firefox-esr", {k_firefox, "-contentproc"},
                            {{"COMM", "Isolated Web Co"}, {"ALLOC_MB", "40"}});
        session = h.startAs("claude", {"claude", "--resume"},
                            {{"DEPTH", "1"}, {"FANOUT", "2"}, {"ALLOC_MB", "20"}}, 3);

        // The file name carries the pid that ties the session to its process. With token 123 the
        // name reads "real session 123"; the last part of cwd and the status come back later in
        // the detail as "proj · busy".
        sessions_dir.write(
            std::to_string(session.spawned) + ".json",
            R"({"name":"real session )" + tok + R"(","cwd":"/home/me/proj","status":"busy"})");
        // Files that must be skipped one by one.
        sessions_dir.write(tok + ".json", R"({"name":"the engine's own ancestor"})");
        // Each of these four is unusable in its own way: a folder where a file is expected, an
        // empty file, text that is not JSON, and valid JSON for a pid with no process. The first
        // three name live helpers, so the pid alone cannot rule them out.
        std::filesystem::create_directory(sessions / (std::to_string(server.spawned) + ".json"));
        sessions_dir.write(std::to_string(worker.spawned) + ".json", "");
        sessions_dir.write(std::to_string(kept.spawned) + ".json", "not json at all");
        sessions_dir.write(std::to_string(dead_pid()) + ".json", R"({"name":"gone"})");
    }

    // my_snapshot keeps just the pids listed here, and the size check in the first test counts the
    // same list. A new Started member left out of it would vanish from both without a failure
    // there.
    std::vector<std::int32_t> all_pids() const {
        std::vector<std::int32_t> out;
        for (const auto* s :
             {&chrome_main, &renderer1, &renderer2, &kept, &agent_main, &agent_renderer, &server,
              &worker, &detached, &firefox, &content, &session}) {
            for (auto p : s->pids()) out.push_back(p);
        }
        return out;
    }
    // The second value is taken as the parent pid of the first process that reported ready. The
    // tests compare adopted and auto_safe with this answer instead of demanding true, since where
    // an orphan ends up depends on the system; no report gives false.
    bool main_adopted() const {
        return !chrome_main.ready.empty() && chrome_main.ready[0].second == 1;
    }
};

std::vector<std::int32_t> sorted(std::vector<std::int32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::int32_t> concat(std::initializer_list<std::vector<std::int32_t>> parts) {
    std::vector<std::int32_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The real snapshot of this machine, narrowed to the processes of `d`.
Snapshot my_snapshot(const Desktop& d) {
    auto probe = make_system_probe();
    auto taken = take_snapshot(*probe);
    // gtest's ASSERT macros need a function returning void, so a failed snapshot is noted here and
    // becomes an empty one; the size check in the test then stops it.
    EXPECT_TRUE(taken.ok());
    Snapshot s = taken.ok() ? taken.value() : Snapshot{};
    const auto mine = d.all_pids();
    std::erase_if(s.processes, [&](const ProcInfo& p) {
        return std::find(mine.begin(), mine.end(), p.pid) == mine.end();
    });
    return s;
}

// Adds up measured sizes, so expectations follow what the helpers really use rather than their
// ALLOC_MB settings. Pids absent from the snapshot add nothing.
std::uint64_t mb_of(const Snapshot& s, const std::vector<std::int32_t>& pids) {
    std::uint64_t sum = 0;
    for (const auto& p : s.processes) {
        if (std::find(pids.begin(), pids.end(), p.pid) != pids.end()) sum += p.mb;
    }
    return sum;
}

TEST(AdviceOnRealProcesses, LinuxShapesSeenThroughTheInventory) {
    const Desktop d;
    const Snapshot s = my_snapshot(d);
    ASSERT_EQ(s.processes.size(), d.all_pids().size());

    for (const auto& p : s.processes) {
        if (p.pid == d.content.spawned) {
            EXPECT_EQ(p.name, "Isolated Web Co");  // renamed itself ...
            EXPECT_EQ(p.exe, "firefox-esr");       // ... but its executable says what it is
        }
        if (p.pid == d.renderer1.spawned) {
            EXPECT_TRUE(p.renderer_arg);
        }
        if (p.pid == d.chrome_main.pids()[0]) {
            EXPECT_EQ(p.adopted, d.main_adopted());
        }
    }

    EngineEnv env;
    env.keep_profiles = {"keep-" + d.tok, "other"};
    env.sessions_folder = d.sessions.string();
    env.self_pid = ::getpid();
    const Classification c = classify(s, env);
    const std::string tok = d.tok;

    // The node group is expected to hold both the attached server and the detached tree, and the
    // Firefox group both the main and the content process despite their different process names.
    const auto one_off = concat({d.chrome_main.pids(), d.renderer1.pids(), d.renderer2.pids()});
    const auto agent = concat({d.agent_main.pids(), d.agent_renderer.pids()});
    const auto node = concat({d.server.pids(), d.detached.pids()});
    const auto firefox = concat({d.firefox.pids(), d.content.pids()});
    struct Want {
        std::string name, kind;
        std::vector<std::int32_t> pids;
        std::optional<std::string> profile, detail;
        std::optional<std::int32_t> root;
    };
    std::vector<Want> want = {
        {"node", "app", node, std::nullopt,
         "server-" + tok + " " + size_text(mb_of(s, d.server.pids())) + ", detached-api-" + tok +
             " " + size_text(mb_of(s, d.detached.pids())),
         std::nullopt},
        {"Google Chrome", "one_off_profile", one_off, "agent-runs/run-" + tok, std::nullopt,
         std::nullopt},
        {"Google Chrome", "agent_profile", agent, "agents/work-" + tok, std::nullopt, std::nullopt},
        {"firefox-esr", "browser", firefox, std::nullopt, std::nullopt, std::nullopt},
        {"Google Chrome", "kept_profile", d.kept.pids(), "keep-" + tok, std::nullopt, std::nullopt},
        {"python3", "app", d.worker.pids(), std::nullopt,
         "worker-" + tok + " " + size_text(mb_of(s, d.worker.pids())), std::nullopt},
        {"real session " + tok, "agent_session", d.session.pids(), std::nullopt, std::nullopt,
         d.session.spawned},
    };
    // Real sizes vary between runs, so the expected order is worked out from the snapshot. The
    // kept browser and the Python worker both ask for 60 MB and may tie; the stable sort then
    // leaves them as written above, so the order of that list matters.
    std::stable_sort(want.begin(), want.end(), [&](const Want& a, const Want& b) {
        return mb_of(s, a.pids) > mb_of(s, b.pids);
    });
    const auto list = consumers(c);
    ASSERT_EQ(list.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].name + " " + want[i].kind);
        EXPECT_EQ(list[i].name, want[i].name);
        EXPECT_EQ(list[i].kind, want[i].kind);
        EXPECT_EQ(sorted(list[i].pids), sorted(want[i].pids));
        EXPECT_EQ(list[i].mb, mb_of(s, want[i].pids));
        EXPECT_EQ(list[i].profile, want[i].profile);
        EXPECT_EQ(list[i].root_pid, want[i].root);
        // The session's running time changes from run to run, so its shape is checked instead:
        // "proj · busy · up 3s" leaves "3s", which must end in s after at least one digit and
        // nothing else. The min keeps substr from throwing when the detail is shorter than the
        // prefix.
        if (want[i].kind == "agent_session") {
            const std::string detail = list[i].detail.value_or("");
            const std::string prefix = "proj · busy · up ";
            const auto secs =
                std::string_view(detail).substr(std::min(prefix.size(), detail.size()));
            EXPECT_TRUE(detail.starts_with(prefix) && secs.ends_with('s') && secs.size() >= 2 &&
                        secs.substr(0, secs.size() - 1).find_first_not_of("0123456789") ==
                            std::string_view::npos)
                << detail;
        } else {
            EXPECT_EQ(list[i].detail, want[i].detail);
        }
    }

    const auto lines = breakdown(c.groups, s.browser_tabs);
    const std::string one_off_line = "Google Chrome [one-off: agent-runs/run-" + tok +
                                     "]: " + size_text(mb_of(s, one_off)) +
                                     " (3 procs, 2 renderers)";
    const std::string agent_line = "Google Chrome [agent: agents/work-" + tok +
                                   "]: " + size_text(mb_of(s, agent)) + " (2 procs, 1 renderer)";
    EXPECT_NE(std::find(lines.begin(), lines.end(), one_off_line), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), agent_line), lines.end());

    // Under pressure: the whole plan for these processes.
    Thresholds t;
    // Warn is passed in directly, so the plan does not depend on how loaded the machine is.
    const auto actions = plan_actions({s, t, Level::Warn, c, env.keep_profiles});
    std::vector<std::string> labels;
    for (const auto& a : actions) labels.push_back(a.label);
    // The order is part of the expectation. Firefox shows 0 tab processes although it has a
    // content process, which carries -contentproc and not --type=renderer, and it comes twice:
    // once to close tabs, once to quit. The kept browser, the Python worker and the session must
    // not appear.
    const std::vector<std::string> expected = {
        "Close one-off browser profile agent-runs/run-" + tok + " (3 procs, ~" +
            size_text(mb_of(s, one_off)) + ")",
        "Close detached detached-api-" + tok + " (parent exited, 3 procs, ~" +
            size_text(mb_of(s, d.detached.pids())) + ")",
        "Close tabs in automation profile agents/work-" + tok + " (~1 tab processes, ~" +
            size_text(mb_of(s, agent)) + ")",
        "Close heavy firefox-esr tabs (~0 tab processes, ~" + size_text(mb_of(s, firefox)) + ")",
        "Stop server-" + tok + " (1 proc, ~" + size_text(mb_of(s, d.server.pids())) + ")",
        "Quit firefox-esr completely (~" + size_text(mb_of(s, firefox)) + ")",
    };
    EXPECT_EQ(labels, expected);
    // EXPECT_EQ does not stop the test on a mismatch, so the size is checked before indexing.
    if (actions.size() == expected.size()) {
        EXPECT_EQ(actions[0].auto_safe, d.main_adopted());
        EXPECT_EQ(sorted(actions[0].pids), sorted(one_off));
        EXPECT_EQ(sorted(actions[1].pids), sorted(d.detached.pids()));
        EXPECT_EQ(actions[4].pids, d.server.pids());
    }
}

// Runs the built program with the sessions folder and keep list passed through its environment.
// The false argument turns off parse exceptions: bad output yields a discarded value, which the
// caller's is_object check rejects.
nlohmann::json run_engine(const Desktop& d) {
    const auto run = testing::runProgram(TARNWICK_BINARY, {"--json"},
                                         {{"TARNWICK_CLAUDE_SESSIONS_DIR", d.sessions.string()},
                                          {"TARNWICK_KEEP_PROFILES", d.keep}});
    EXPECT_EQ(run.status, 0) << run.err;
    auto doc = nlohmann::json::parse(run.out, nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << run.out;
    return doc;
}

// Gives the first consumer of that kind holding the pid, or null. The pointer leads into doc,
// which must outlive it. Entries need both keys, as operator[] on a const document does not allow
// a missing one.
const nlohmann::json* consumer_with(const nlohmann::json& doc, std::int32_t pid,
                                    const std::string& kind) {
    for (const auto& c : doc["consumers"]) {
        const auto& pids = c["pids"];
        if (c["kind"] == kind && std::find(pids.begin(), pids.end(), pid) != pids.end()) return &c;
    }
    return nullptr;
}

TEST(AdviceOnRealProcesses, TheEnginesDocumentNamesThem) {
    const Desktop d;
    const auto doc = run_engine(d);
    ASSERT_TRUE(doc.is_object());

    // Looking up by a renderer's pid instead of the main process's shows that the renderer was
    // joined to the profile.
    const auto* one_off = consumer_with(doc, d.renderer1.spawned, "one_off_profile");
    ASSERT_NE(one_off, nullptr);
    EXPECT_EQ((*one_off)["name"], "Google Chrome");
    EXPECT_EQ((*one_off)["profile"], "agent-runs/run-" + d.tok);
    EXPECT_EQ((*one_off)["pids"].size(), 3u);

    const auto* kept = consumer_with(doc, d.kept.spawned, "kept_profile");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ((*kept)["profile"], "keep-" + d.tok);

    const auto* agent = consumer_with(doc, d.agent_renderer.spawned, "agent_profile");
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ((*agent)["profile"], "agents/work-" + d.tok);

    const auto* firefox = consumer_with(doc, d.content.spawned, "browser");
    ASSERT_NE(firefox, nullptr);
    EXPECT_EQ((*firefox)["name"], "firefox-esr");
    const auto& firefox_pids = (*firefox)["pids"];
    EXPECT_NE(std::find(firefox_pids.begin(), firefox_pids.end(), d.firefox.spawned),
              firefox_pids.end());

    const auto* node = consumer_with(doc, d.server.spawned, "app");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ((*node)["name"], "node");
    for (auto pid : d.detached.pids()) {
        const auto& pids = (*node)["pids"];
        EXPECT_NE(std::find(pids.begin(), pids.end(), pid), pids.end());
    }
    const auto* python = consumer_with(doc, d.worker.spawned, "app");
    ASSERT_NE(python, nullptr);
    EXPECT_EQ((*python)["name"], "python3");

    // Exactly one session: every unusable session file was skipped.
    std::vector<nlohmann::json> sessions;
    // The engine was pointed at this test's own sessions folder, so one session is expected even
    // on a machine where others run.
    for (const auto& c : doc["consumers"]) {
        if (c["kind"] == "agent_session") sessions.push_back(c);
    }
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]["name"], "real session " + d.tok);
    EXPECT_EQ(sessions[0]["root_pid"], d.session.spawned);
    // The engine's list is compared as it comes, so it must be in ascending order.
    EXPECT_EQ(sessions[0]["pids"].get<std::vector<std::int32_t>>(), sorted(d.session.pids()));
    EXPECT_EQ(consumer_with(doc, d.session.spawned, "agent"), nullptr);  // claimed by the session

    // Actions depend on the machine's level; when it is under pressure ours are among them.
    const auto& advice = doc["advice"];
    if (advice["level"] == "Ok") return;
    std::vector<std::string> labels;
    for (const auto& a : advice["actions"]) labels.push_back(a["label"]);
    // Comparing prefixes up to "~" leaves out the sizes, which the engine measured itself, and
    // allows further actions for other processes on the machine.
    const auto has_prefix = [&](const std::string& prefix) {
        return std::any_of(labels.begin(), labels.end(),
                           [&](const std::string& l) { return l.starts_with(prefix); });
    };
    EXPECT_TRUE(
        has_prefix("Close one-off browser profile agent-runs/run-" + d.tok + " (3 procs, ~"));
    EXPECT_TRUE(has_prefix("Close detached detached-api-" + d.tok + " (parent exited, 3 procs, ~"));
}

}  // namespace
}  // namespace tarnwick
