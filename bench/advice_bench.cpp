// Classification and planning cost on a synthetic machine of 4000 processes, to set beside the
// cost of a whole `tarnwick --json` run at the same size: consumers() and analyze() together
// should add at most a tenth to it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "advise/analyze.h"
#include "classify/consumers.h"

namespace tarnwick {
namespace {

// Appends randomly picked flags until `cmd` has at least `length` characters, then cuts it at 200.
// The last flag may run past `length`; a `cmd` already long enough gets no flag and draws nothing
// from `rng`.
std::string padded(std::string cmd, std::size_t length, std::mt19937& rng) {
    static constexpr const char* k_flags[] = {
        " --enable-features=NetworkService",   " --lang=en-US",
        " --field-trial-handle=7,i,123456789", " --log-level=warn",
        " --max-old-space-size=4096",          " --no-sandbox"};
    while (cmd.size() < length) cmd += k_flags[rng() % 6];
    return cmd.substr(0, std::min<std::size_t>(cmd.size(), 200));
}

ProcInfo proc(std::int32_t pid, std::int32_t ppid, std::string name, std::uint64_t mb,
              std::string cmd) {
    ProcInfo p;
    p.pid = pid;
    p.ppid = ppid;
    // Copied before the next line moves `name` away; the two lines cannot change places.
    p.exe = name;
    p.name = std::move(name);
    p.mb = mb;
    p.cmd = std::move(cmd);
    // Times follow from the pid, not from `rng`: pid 123 has run 600 + 861 = 1461 seconds and used
    // 23 of CPU. Run times stay within 600 to 90599 seconds, CPU times below 50.
    p.run_secs = 600 + static_cast<std::uint64_t>(pid) * 7 % 90000;
    p.cpu_secs = static_cast<std::uint64_t>(pid) % 50;
    return p;
}

// A desktop with browsers, automation profiles, runtime workers, build jobs, shells and services,
// and the kernel's own threads: the shapes the classification meets on a busy Linux machine.
Snapshot synthetic_machine(std::size_t count) {
    // The fixed seed gives each run of one build the same machine. An added or removed draw shifts
    // all later ones, so timings from before and after such a change describe different machines.
    std::mt19937 rng(42);
    Snapshot s;
    auto& ps = s.processes;
    std::int32_t pid = 2;
    ps.push_back(proc(1, 0, "systemd", 12, "/sbin/init"));
    // Must be the first to take from `pid`: it gets 2, the parent number written out for the
    // kernel threads below.
    ps.push_back(proc(pid++, 0, "kthreadd", 0, ""));
    const std::int32_t user_manager = pid;
    ps.push_back(proc(pid++, 1, "systemd", 10, "/usr/lib/systemd/systemd --user"));

    const std::int32_t chrome = pid;
    ps.push_back(
        proc(pid++, user_manager, "chrome", 600, padded("/opt/google/chrome/chrome", 180, rng)));
    for (int i = 0; i < 60; ++i) {
        auto p = proc(pid++, chrome, "chrome", 40 + rng() % 300,
                      padded("/opt/google/chrome/chrome --type=renderer", 200, rng));
        p.renderer_arg = true;
        // True for i = 0, 10, ... 50, so six of the 60 renderers are marked as extension
        // processes.
        p.extension_arg = i % 10 == 0;
        ps.push_back(p);
    }
    const std::int32_t firefox = pid;
    ps.push_back(proc(pid++, user_manager, "firefox-esr", 500, "/usr/lib/firefox-esr/firefox-esr"));
    for (int i = 0; i < 20; ++i) {
        auto p = proc(
            pid++, firefox, "Isolated Web Co", 60 + rng() % 200,
            padded("/usr/lib/firefox-esr/firefox-esr -contentproc -childID " + std::to_string(i),
                   150, rng));
        // proc() copied the name into `exe`; here the two must differ, as the process title hides
        // which program it belongs to.
        p.exe = "firefox-esr";
        ps.push_back(p);
    }
    for (int run = 0; run < 3; ++run) {
        const std::int32_t main = pid;
        const std::string dir =
            " --user-data-dir=/tmp/puppeteer_dev_profile-" + std::to_string(run) + " --headless";
        // `dir` is added after padding, so the cut at 200 characters cannot remove the profile
        // folder that the main process and its renderers share.
        ps.push_back(
            proc(pid++, 1, "chrome", 200, padded("/opt/google/chrome/chrome", 150, rng) + dir));
        for (int i = 0; i < 8; ++i) {
            ps.push_back(proc(pid++, main, "chrome", 30 + rng() % 80,
                              padded("/opt/google/chrome/chrome --type=renderer", 150, rng) + dir));
        }
    }
    static constexpr const char* k_scripts[] = {"node server.js",
                                                "npx -y @scope/mcp-server",
                                                "vite dev",
                                                "node --require ./hook.js worker.js",
                                                "npm run dev",
                                                "python3 -m http.server",
                                                "python3 manage.py runserver"};
    for (int tree = 0; tree < 40; ++tree) {
        const std::int32_t top = pid;
        // Trees 0, 5, ... 35, eight of the 40, hang from pid 1 instead of the user manager.
        const bool adopted = tree % 5 == 0;
        ps.push_back(proc(pid++, adopted ? 1 : user_manager, "node", 80 + rng() % 200,
                          "node /srv/app/main.js"));
        for (int i = 0; i < 8; ++i) {
            // The 7 is the length of `k_scripts` and has to change with it, as the 14 below does
            // with `k_misc`.
            const char* script = k_scripts[rng() % 7];
            ps.push_back(proc(pid++, top,
                              std::string(script).starts_with("python") ? "python3" : "node",
                              10 + rng() % 150, padded(script, 90, rng)));
        }
    }
    const std::int32_t cargo = pid;
    ps.push_back(proc(pid++, user_manager, "cargo", 80, "cargo build --release"));
    // Replaces the times proc() derived from the pid: two hours of running with only 10 seconds of
    // CPU. `back()` is still cargo here, since its children are added afterwards.
    ps.back().run_secs = 7200;
    ps.back().cpu_secs = 10;
    for (int i = 0; i < 20; ++i)
        ps.push_back(proc(pid++, cargo, "rustc", 100, "rustc --crate-name x src/lib.rs"));

    static constexpr const char* k_misc[] = {"bash",
                                             "sshd",
                                             "Xorg",
                                             "pipewire",
                                             "dbus-daemon",
                                             "gnome-shell",
                                             "tmux: server",
                                             "Slack",
                                             "code",
                                             "mysyncd",
                                             "containerd-shim",
                                             "evolution-data-server",
                                             "tracker-miner-fs-3",
                                             "speech-dispatcher"};
    // The groups above make 493 processes. For 4000, 1500 kernel threads and 2007 mixed processes
    // follow; for 1000, 375 and 132. A `count` below 493 still yields 493, as neither loop then
    // adds one.
    const std::size_t kernel_threads = count * 3 / 8;
    for (std::size_t i = 0; i < kernel_threads && ps.size() < count; ++i) {
        ps.push_back(
            proc(pid++, 2, "kworker/" + std::to_string(i % 8) + ":" + std::to_string(i), 0, ""));
    }
    while (ps.size() < count) {
        const char* name = k_misc[rng() % 14];
        // Picked among the processes already present, so a parent always exists and no cycle can
        // form, while chains may grow to varying depth.
        const std::int32_t parent = ps[rng() % ps.size()].pid;
        auto p = proc(pid++, parent, name, rng() % 120,
                      padded(std::string("/usr/bin/") + name, 40 + rng() % 160, rng));
        p.in_launchd = rng() % 4 == 0;
        ps.push_back(p);
    }
    // Largest first, with equal sizes left in order of creation. This has to precede the filling
    // of `process_names`, which takes the same order, and it also decides which node trees
    // SessionsFolder meets first.
    std::stable_sort(ps.begin(), ps.end(),
                     [](const ProcInfo& a, const ProcInfo& b) { return a.mb > b.mb; });
    for (const auto& p : ps) s.process_names.push_back(p.name);
    s.ram_total_mb = 16384;
    s.ram_used_mb = 15000;
    // Set by hand, not computed: 3700 of 4096 MB is about 90 percent, so change the three swap
    // values together.
    s.swap_pct = 90.0;
    s.swap_total_mb = 4096;
    s.swap_used_mb = 3700;
    s.load_1m = 3.0;
    s.ncpu = 2;
    s.pressure_free_pct = 12;
    return s;
}

// A sessions folder with three agent sessions rooted at node trees of the machine.
struct SessionsFolder {
    std::filesystem::path path;
    explicit SessionsFolder(const Snapshot& s) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pellmark-bench-XXXXXX").string();
        // mkdtemp overwrites the X's in place, hence the writable string. On failure `path` stays
        // empty and the destructor has nothing to remove.
        if (!::mkdtemp(pattern.data())) return;
        path = pattern;
        int written = 0;
        for (const auto& p : s.processes) {
            // Only the tree roots carry exactly this command, because their children's are padded.
            // With the processes sorted by size, the three largest roots get a session file, named
            // after their pid.
            if (p.name != "node" || p.cmd != "node /srv/app/main.js" || written == 3) continue;
            // The stream is a temporary, so the file is written out and closed at the end of this
            // statement, before anything is measured.
            std::ofstream(path / (std::to_string(p.pid) + ".json"))
                << R"({"name":"bench","cwd":"/srv/app","status":"busy"})";
            ++written;
        }
    }
    ~SessionsFolder() {
        // The overload with an error code does not throw for a failed removal, which would end the
        // program inside a destructor.
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// Runs `step(snapshot, env, thresholds)` on a synthetic machine of state.range(0) processes.
template <class Step>
void run_on_machine(benchmark::State& state, Step step) {
    // Machine and folder are built once, outside the timed loop, and the folder must outlive that
    // loop because `env` only holds its path.
    const Snapshot s = synthetic_machine(static_cast<std::size_t>(state.range(0)));
    const SessionsFolder sessions(s);
    EngineEnv env;
    env.sessions_folder = sessions.path.string();
    // Matches no process here: pids run from 1 up to the number of processes.
    env.self_pid = 1'000'000;
    const Thresholds t;
    for (auto _ : state) step(s, env, t);
    // Counts processes rather than calls, so a cost that grows linearly shows the same items per
    // second at 1000 and 4000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// What the one-shot "--json" run does: the consumer list and the advice, each classifying.
void consumers_and_analyze(benchmark::State& state) {
    run_on_machine(state, [](const Snapshot& s, const EngineEnv& env, const Thresholds& t) {
        auto list = consumers(s, env);
        auto advice = analyze(s, t, env);
        benchmark::DoNotOptimize(list);
        benchmark::DoNotOptimize(advice);
    });
}
BENCHMARK(consumers_and_analyze)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The same with one classification shared by the list and the advice.
void classify_once(benchmark::State& state) {
    run_on_machine(state, [](const Snapshot& s, const EngineEnv& env, const Thresholds& t) {
        // Made inside the timed step, so its cost counts once; the gap to consumers_and_analyze
        // shows what classifying a second time costs.
        const Classification c = classify(s, env);
        auto list = consumers(c);
        auto advice = analyze(s, t, env, c);
        benchmark::DoNotOptimize(list);
        benchmark::DoNotOptimize(advice);
    });
}
BENCHMARK(classify_once)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnwick

// Defines main(), so it has to stand outside the namespaces.
BENCHMARK_MAIN();
