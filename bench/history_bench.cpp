// The memory history on a busy machine: 60 consumer groups, a refresh every 5 s for 30 days,
// written through the application's writer and compacted every hour as the application does
// (the fill is timed and the file's size reported first). Then, side by side in one run:
//   - the refresh itself (the store taking in a 60-consumer snapshot) beside writing that refresh
//     to the history (reducing it to a row and one transaction on the 30-day file);
//   - the History page's 5-second update at each range: the new row read on the history's own
//     thread, the picture cut down to the plot's width and the page painted (offscreen, at the
//     window's size), beside the same page read whole, as when the range is chosen.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "app/clock.h"
#include "app/dashboard/history_page.h"
#include "app/history/history_service.h"
#include "app/tarnwick_store.h"
#include "core/history/history_sample.h"
#include "core/platform/fake/fake_system_log.h"
#include "history_scenarios.h"
#include "offscreen_benchmarks.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

constexpr int kGroups = 60;
constexpr int kDays = 30;

class SteppedClock final : public Clock {
public:
    explicit SteppedClock(HistorySeconds start) : now_(start) {}
    WallTime now() const override { return WallClock::from_time_t(now_); }
    double uptimeSeconds() const override { return static_cast<double>(now_); }
    HistorySeconds seconds() const { return now_; }
    void step(HistorySeconds by) { now_ += by; }

private:
    HistorySeconds now_;
};

// The 30-day file, filled once per run.
struct BusyHistory {
    QTemporaryDir dir;
    fs::path file;
    HistorySeconds end = 0;

    BusyHistory() {
        file = fs::path(dir.path().toStdString()) / "history.sqlite";
        end = static_cast<HistorySeconds>(std::time(nullptr));
        auto opened =
            HistoryDatabase::open(file, HistoryDatabase::Mode::write, WallClock::from_time_t(end));
        const auto r = scenarios::fillBusyMachine(*opened.database, end, kDays, kGroups);
        std::printf(
            "fill: %d days of %d groups, %zu refreshes in %.1f s (%.3f ms each), %zu "
            "compactions in %.1f s (%.0f ms each); the file holds %.1f MB\n",
            kDays, kGroups, r.refreshes, r.writeSeconds,
            r.writeSeconds * 1000 / static_cast<double>(r.refreshes), r.compactions,
            r.compactSeconds, r.compactSeconds * 1000 / static_cast<double>(r.compactions),
            static_cast<double>(r.bytes) / (1024 * 1024));
        std::fflush(stdout);
    }
};

BusyHistory& busyHistory() {
    static BusyHistory history;
    return history;
}

// The busy machine's snapshot at `at`: 60 groups of 66 processes.
EngineSnapshot busySnapshot(HistorySeconds at) { return scenarios::busySnapshot(at, kGroups, 66); }

// The process's CPU time, every thread.
double processCpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The refresh itself: the store taking in a 60-consumer snapshot (the growth tracker, the
// ledger in memory, the sample history).
void BM_RefreshIngest(benchmark::State& state) {
    TarnwickStore::Services services;
    services.log = std::make_shared<FakeSystemLog>();
    auto clock = std::make_shared<SteppedClock>(busyHistory().end);
    services.clock = clock;
    TarnwickStore store(services);
    for (auto _ : state) {
        clock->step(5);
        store.ingest(busySnapshot(clock->seconds()));
    }
}
BENCHMARK(BM_RefreshIngest)->Unit(benchmark::kMicrosecond);

// The history's part of the same refresh: the row made from the snapshot and written in one
// transaction to (a copy of) the 30-day file. "core%" is its share of one core at one refresh
// every 5 seconds.
void BM_HistoryWrite(benchmark::State& state) {
    const fs::path copy = busyHistory().file.parent_path() / "write-copy.sqlite";
    fs::copy_file(busyHistory().file, copy, fs::copy_options::overwrite_existing);
    auto opened = HistoryDatabase::open(copy, HistoryDatabase::Mode::write,
                                        WallClock::from_time_t(busyHistory().end));
    HistorySeconds t = busyHistory().end;
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        t += 5;
        const EngineSnapshot snapshot = busySnapshot(t);
        opened.database->write(
            historySampleOf(snapshot, WallClock::from_time_t(t), HistoryDatabase::kKeptGroups), {});
    }
    const double perWrite = (processCpuSeconds() - cpuBefore) /
                            static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.counters["pct_core_at_5s"] = perWrite / 5.0 * 100;
}
BENCHMARK(BM_HistoryWrite)->Unit(benchmark::kMicrosecond);

// The History page on a service of its own over the 30-day file, at the window's size.
struct HistoryOnScreen {
    std::shared_ptr<SteppedClock> clock = std::make_shared<SteppedClock>(busyHistory().end);
    HistoryService service{busyHistory().file, std::make_shared<FakeSystemLog>(), clock};
    HistoryPage page{&service, clock};

    explicit HistoryOnScreen(HistorySpan span) {
        service.start();
        page.resize(1140, 640);
        page.setSpan(span);
        refreshAfter([this] { page.show(); });
    }
    // Runs `trigger` and waits for the page's refresh it brings (which may come at once, when
    // the read was done before its answer was asked for).
    void refreshAfter(const std::function<void()>& trigger) {
        QEventLoop loop;
        bool refreshed = false;
        const auto connection = QObject::connect(&page, &HistoryPage::refreshed, &loop, [&] {
            refreshed = true;
            loop.quit();
        });
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        trigger();
        if (!refreshed) {
            timeout.start(60000);
            loop.exec();
        }
        QObject::disconnect(connection);
        if (!refreshed) std::fprintf(stderr, "the page did not refresh within a minute\n");
    }
    // The next refresh reaches the file, as the recorder writes it.
    void writeNext() {
        clock->step(5);
        const EngineSnapshot snapshot = busySnapshot(clock->seconds());
        service.record(historySampleOf(snapshot, clock->now(), HistoryDatabase::kKeptGroups), {});
        service.waitForIdle();
    }
};

HistorySpan spanOf(const benchmark::State& state) {
    return static_cast<HistorySpan>(state.range(0));
}

void spanLabel(benchmark::State& state) {
    const char* names[] = {"hour", "24 hours", "30 days"};
    state.SetLabel(names[state.range(0)]);
}

// A 5-second update: the new row read, appended, the picture rebuilt and the page painted.
void BM_HistoryPageUpdate(benchmark::State& state) {
    HistoryOnScreen screen(spanOf(state));
    for (auto _ : state) {
        state.PauseTiming();
        screen.writeNext();
        state.ResumeTiming();
        // The write's recorded() signal, waiting in the event queue, asks the page for what is
        // new, as in the application.
        screen.refreshAfter([] {});
        benchmark::DoNotOptimize(screen.page.grab());
    }
    spanLabel(state);
}
BENCHMARK(BM_HistoryPageUpdate)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same page read whole, as when a range is chosen.
void BM_HistoryPageWholeRead(benchmark::State& state) {
    HistoryOnScreen screen(spanOf(state));
    const HistorySpan other =
        spanOf(state) == HistorySpan::hour ? HistorySpan::day : HistorySpan::hour;
    for (auto _ : state) {
        state.PauseTiming();
        screen.refreshAfter([&] { screen.page.setSpan(other); });
        state.ResumeTiming();
        screen.refreshAfter([&] { screen.page.setSpan(spanOf(state)); });
        benchmark::DoNotOptimize(screen.page.grab());
    }
    spanLabel(state);
}
BENCHMARK(BM_HistoryPageWholeRead)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnwick

int main(int argc, char** argv) {
    // The month is filled (and its figures printed) before the first benchmark.
    return tarnwick::runOffscreenBenchmarks(argc, argv, [] { tarnwick::busyHistory(); });
}
