#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace tarnwick::test {

// Runs the GoogleTest suite inside a headless QApplication (the offscreen platform unless the
// environment chose another one).
int runWithApplication(int argc, char** argv);

// Processes events until `done` holds or `limit` passes; returns whether it held. For results
// that arrive from other threads or processes, never as a stand-in for a clock.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// Starts something that reports an `Outcome` later on the main thread (`start` gets the
// callback) and waits for it; a default Outcome, and a failed expectation, when none arrives.
template <class Outcome, class Start>
Outcome awaitOutcome(Start start) {
    std::optional<Outcome> got;
    start([&](const Outcome& outcome) { got = outcome; });
    EXPECT_TRUE(waitUntil([&] { return got.has_value(); })) << "no outcome arrived";
    return got.value_or(Outcome{});
}

}  // namespace tarnwick::test
