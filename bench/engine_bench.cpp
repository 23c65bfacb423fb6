// The engine's in-process work on a fake process table: the inventory (cleaning, redaction,
// sorting) and one whole check up to the document. No /proc is read, so the figures show the
// engine's own code, and classification changes show up here first.
#include <benchmark/benchmark.h>

#include <random>

#include "advise/analyze.h"
#include "classify/consumers.h"
#include "collect/command_line.h"
#include "collect/snapshot.h"
#include "output/document.h"
#include "platform/fake/fake_system_probe.h"
#include "platform/platform.h"

namespace {

using namespace tarnwick;

// N processes whose argument vectors run from 100 to 2500 bytes, as on a busy desktop.
FakeSystemProbe busy_machine(std::size_t count) {
    static const char* const kWords[] = {"--enable-features=NetworkService",
                                         "--type=renderer",
                                         "server.js",
                                         "--user-data-dir=/home/u/.config/p",
                                         "postgres://app:secret12@db/x",
                                         "--lang=en-US",
                                         "-m",
                                         "uvicorn",
                                         "--headless"};
    static const char* const kNames[] = {"chrome", "node", "python3", "code", "java", "postgres"};
    std::mt19937 rng(42);
    FakeSystemProbe probe;
    probe.memory.ram_total_bytes = 16ull << 30;
    probe.memory.ram_used_bytes = 9ull << 30;
    probe.memory.ncpu = 8;
    for (std::size_t i = 0; i < count; ++i) {
        ProbedProcess p;
        p.pid = static_cast<std::int32_t>(1000 + i);
        p.ppid = i % 10 == 0 ? 1 : static_cast<std::int32_t>(1000 + i / 10);
        p.name = kNames[i % 6];
        p.exe = p.name;
        p.memory_bytes = (rng() % 800) << 20;
        const std::size_t target = 100 + rng() % 2400;
        p.argv = {"/opt/bench/" + p.name};
        std::size_t size = p.argv[0].size();
        while (size < target) {
            p.argv.emplace_back(kWords[rng() % 9]);
            size += p.argv.back().size() + 1;
        }
        probe.processes.push_back(std::move(p));
    }
    return probe;
}

void BM_Inventory(benchmark::State& state) {
    auto probe = busy_machine(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto snapshot = take_snapshot(probe);
        benchmark::DoNotOptimize(snapshot);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Inventory)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_CheckToDocument(benchmark::State& state) {
    auto probe = busy_machine(static_cast<std::size_t>(state.range(0)));
    const Thresholds t;
    const EngineEnv env;
    for (auto _ : state) {
        auto snapshot = take_snapshot(probe);
        const Advice advice = analyze(snapshot.value(), t, env);
        auto doc = snapshot_document(snapshot.value(), consumers(snapshot.value(), env), advice, t);
        benchmark::DoNotOptimize(doc);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CheckToDocument)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Side by side on this machine's real /proc: the full check the tray runs when it needs the
// consumers, and the system-only check it runs every five seconds while all is calm. The
// system-only one must stay well under a millisecond.
// One check on the real probe per iteration; `check` returns the document.
template <class Check>
void run_real_check(benchmark::State& state, Check check) {
    auto probe = make_system_probe();
    const Thresholds t;
    const EngineEnv env;
    for (auto _ : state) {
        auto doc = check(*probe, t, env);
        benchmark::DoNotOptimize(doc);
    }
}

void BM_RealFullCheck(benchmark::State& state) {
    run_real_check(state, [](SystemProbe& probe, const Thresholds& t, const EngineEnv& env) {
        const auto snapshot = take_snapshot(probe);
        const Advice advice = analyze(snapshot.value(), t, env);
        return snapshot_document(snapshot.value(), consumers(snapshot.value(), env), advice, t);
    });
}
BENCHMARK(BM_RealFullCheck)->Unit(benchmark::kMicrosecond);

void BM_RealSystemOnlyCheck(benchmark::State& state) {
    run_real_check(state, [](SystemProbe& probe, const Thresholds& t, const EngineEnv& env) {
        const auto snapshot = take_system_snapshot(probe);
        return system_snapshot_document(snapshot.value(), analyze_system(snapshot.value(), t, env),
                                        t);
    });
}
BENCHMARK(BM_RealSystemOnlyCheck)->Unit(benchmark::kMicrosecond);

}  // namespace

// The cleaning of one command line: a normal browser's, and a hostile one of 1 MB and 2 MB of
// profile arguments (any user may start such a process). The hostile ones must cost about what
// the normal one does, not grow with the size.
void BM_CleanCommandLine(benchmark::State& state) {
    std::vector<std::string> argv = {"/opt/google/chrome/chrome", "--type=renderer",
                                     "--user-data-dir=/home/u/.config/google-chrome",
                                     "--lang=en-US", "--num-raster-threads=2"};
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
    for (std::size_t at = 0, i = 0; at < bytes; ++i) {
        argv.push_back("--user-data-dir=/tmp/profile-" + std::to_string(i));
        at += argv.back().size();
    }
    for (auto _ : state) benchmark::DoNotOptimize(tarnwick::clean_command_line(argv));
}
BENCHMARK(BM_CleanCommandLine)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
