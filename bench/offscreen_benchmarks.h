#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <functional>

namespace tarnwick {

// Runs this program's benchmarks inside a QApplication on the offscreen platform, after
// `prepare` (work that must not be timed, done once).
inline int runOffscreenBenchmarks(int argc, char** argv,
                                  const std::function<void()>& prepare = {}) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (prepare) prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tarnwick
