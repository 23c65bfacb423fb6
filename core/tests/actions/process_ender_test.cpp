#include <gtest/gtest.h>

#include <cerrno>

#include "actions/process_ender.h"
#include "platform/fake/fake_signal_sender.h"

namespace tarnwick {
namespace {

TEST(ProcessEnder, SignalActionSparesLowKeptAndRepeatedPids) {
    struct Row {
        const char* name;
        std::vector<Pid> pids;
        bool force;
        std::vector<Pid> expected;
        ProcessSignal signal;
    };
    const PidSet kept = {70};
    const std::vector<Row> rows = {
        {"quit in order", {30, 20, 40}, false, {30, 20, 40}, ProcessSignal::terminate},
        {"force quit", {30}, true, {30}, ProcessSignal::kill},
        {"0, 1, negatives and kept are never signalled",
         {0, 1, -1, INT32_MIN, 70, 30},
         true,
         {30},
         ProcessSignal::kill},
        {"repeats are signalled once", {30, 30, 20, 30}, false, {30, 20}, ProcessSignal::terminate},
        {"a gone pid is not reported", {30, 99}, false, {30}, ProcessSignal::terminate},
        {"nothing", {}, true, {}, ProcessSignal::kill},
    };
    for (const auto& row : rows) {
        FakeSignalSender signals;
        signals.failFor(99, ESRCH);
        EXPECT_EQ(ProcessEnder::signalAction(signals, row.pids, row.force, kept), row.expected)
            << row.name;
        for (const auto& sent : signals.sent()) {
            EXPECT_EQ(sent.signal, row.signal) << row.name;
            EXPECT_NE(sent.pid, 70) << row.name;
        }
    }
    // A pid list decoded from outside: numbers beyond 32 bits never become 1 or 0.
    const std::vector<std::int64_t> numbers = {4294967297LL, 4294967296LL, -4294967295LL, 30};
    EXPECT_EQ(pidsFromNumbers(numbers), (std::vector<Pid>{30}));
}

TEST(ProcessEnder, EndEachExplainsRefusals) {
    FakeSignalSender signals;
    signals.failFor(44, ESRCH);
    signals.failFor(45, EPERM);
    const PidSet protectedSet = {1, 300};
    auto outcome = ProcessEnder::endEach(signals, {40, 300, 0, 40, 41}, "Code Helper", false,
                                         protectedSet, platformWords(Platform::macOS));
    EXPECT_EQ(outcome.ended, (std::vector<Pid>{40, 41}));
    EXPECT_EQ(outcome.denied, (std::vector<Pid>{300, 0}));
    EXPECT_EQ(
        outcome.failure,
        "macOS did not let Pellmark end Code Helper. It belongs to another user or to the system.");

    auto gone = ProcessEnder::endEach(signals, {45, 44}, "x", true, protectedSet);
    EXPECT_EQ(gone.denied, (std::vector<Pid>{45, 44}));
    EXPECT_EQ(gone.failure, "No such process") << "a later failure overwrites an earlier one";
    EXPECT_EQ(ProcessEnder::endEach(signals, {}, "x", true, protectedSet),
              ProcessEnder::EndOutcome{});
}

}  // namespace
}  // namespace tarnwick
