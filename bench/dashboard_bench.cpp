// One refresh of the dashboard's memory page, from the store's snapshot to painted widgets, on a
// snapshot of 60 consumers holding about 4000 processes with a full free-up panel. The page is
// shown on the offscreen platform at the window's size and grabbed after each refresh, so the
// layout and every paint event are part of the measurement.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "app/clock.h"
#include "app/dashboard/memory_page.h"
#include "app/settings/settings_keys.h"
#include "app/settings/user_defaults.h"
#include "app/tarnwick_store.h"
#include "core/platform/fake/fake_system_log.h"
#include "offscreen_benchmarks.h"

namespace tarnwick {
namespace {

EngineSnapshot busyMachine(int variant) {
    EngineSnapshot s;
    s.ram_total_mb = 16384;
    s.ram_used_mb = 14000 + variant * 100;
    s.swap_used_mb = 3000 + variant * 50;
    s.swap_total_mb = 8192;
    s.swap_pct = 100.0 * s.swap_used_mb / s.swap_total_mb;
    s.pressure_free_pct = 22 - variant;
    s.load_1m = 5.5;
    s.ncpu = 2;
    s.compressed_mb = 2500;
    s.advice.level = "Warn";
    s.advice.headline = "Swap is filling up";
    std::vector<EngineConsumer> consumers;
    int pid = 10000;
    const ConsumerKind kinds[] = {ConsumerKind::app,           ConsumerKind::browser,
                                  ConsumerKind::oneOffProfile, ConsumerKind::agentSession,
                                  ConsumerKind::app,           ConsumerKind::agent};
    for (int i = 0; i < 60; ++i) {
        EngineConsumer c;
        c.name = "Consumer " + std::to_string(i);
        c.kind = kinds[i % 6];
        if (c.kind == ConsumerKind::oneOffProfile || c.kind == ConsumerKind::browser)
            c.profile = "P" + std::to_string(i);
        c.mb = 2000.0 / (i + 1) + variant;
        for (int k = 0; k < 66; ++k) c.pids.push_back(pid++);
        if (c.kind == ConsumerKind::agentSession) {
            c.root_pid = c.pids.front();
            c.detail = "claude \u00B7 idle \u00B7 project";
        }
        consumers.push_back(c);
    }
    s.consumers = consumers;
    for (int i = 0; i < 12; ++i) {
        EngineAction a;
        a.label = (i % 3 == 0   ? "Close one-off browser profile P" + std::to_string(i * 6 + 2)
                   : i % 3 == 1 ? "Quit Consumer " + std::to_string(i) + " (66 processes)"
                                : "Close heavy tabs in Consumer " + std::to_string(i));
        if (i % 3 != 2) a.pids = consumers[static_cast<std::size_t>(i)].pids;
        a.reclaim_mb = 300 + i;
        a.kind = i % 3 == 2 ? "guide" : "quit";
        a.detail = "Open the browser's task manager";
        s.advice.actions.push_back(a);
    }
    return s;
}

// The memory page at the window's size, on a store of its own.
struct PageOnScreen {
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    UserDefaults defaults{settings};
    TarnwickStore store{storeServices()};
    MemoryPage page{store, (defaults.setBool(keys::hasSeenWelcome, true), defaults), {}};

    PageOnScreen() {
        page.resize(1140, 680);
        page.show();
    }

    static TarnwickStore::Services storeServices() {
        TarnwickStore::Services services;
        services.signals = ProcessTools::system().signals;
        services.log = std::make_shared<FakeSystemLog>();
        services.clock = std::make_shared<SystemClock>();
        return services;
    }
};

void BM_MemoryPageRefresh(benchmark::State& state) {
    PageOnScreen screen;
    TarnwickStore& store = screen.store;
    MemoryPage& page = screen.page;
    const EngineSnapshot snapshots[] = {busyMachine(0), busyMachine(1)};
    store.ingest(snapshots[0]);
    page.refresh();
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store.ingest(snapshots[++i % 2]);
        state.ResumeTiming();
        page.refresh();
        benchmark::DoNotOptimize(page.grab());
    }
}
BENCHMARK(BM_MemoryPageRefresh)->Unit(benchmark::kMillisecond);

// The peer, side by side in the same run: the same page painted again with nothing changed, the
// cost no refresh can avoid. The refresh's ratio to it is what the model-to-widget work adds.
void BM_MemoryPagePaintOnly(benchmark::State& state) {
    PageOnScreen screen;
    TarnwickStore& store = screen.store;
    MemoryPage& page = screen.page;
    store.ingest(busyMachine(0));
    page.refresh();
    QApplication::processEvents();
    for (auto _ : state) {
        benchmark::DoNotOptimize(page.grab());
    }
}
BENCHMARK(BM_MemoryPagePaintOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnwick

int main(int argc, char** argv) { return tarnwick::runOffscreenBenchmarks(argc, argv); }
