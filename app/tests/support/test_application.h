#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <functional>

namespace tarnwick::test {

// Runs the GoogleTest suite inside a headless QApplication (the offscreen platform unless the
// environment chose another one).
int runWithApplication(int argc, char** argv);

// Processes events until `done` holds or `limit` passes; returns whether it held. For results
// that arrive from other threads or processes, never as a stand-in for a clock.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace tarnwick::test
