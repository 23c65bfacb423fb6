/*
 * Checks which pids ProcessEnder signals and how it sorts the others, using a fake sender that
 * records what was sent and fails with a chosen errno for chosen pids. signalAction is checked for
 * its signalled, refused and gone lists, endEach for ended, denied, gone and a failure text. Both
 * need the start times taken at listing, and the last test changes the fake between listing and
 * ending to show that a mismatch stops the signal.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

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
        // Empty by default, so rows that omit it also assert that nothing was refused.
        std::vector<Pid> refused = {};
    };
    const PidSet kept = {70};
    const std::vector<Row> rows = {
        {"quit in order", {30, 20, 40}, false, {30, 20, 40}, ProcessSignal::terminate},
        {"force quit", {30}, true, {30}, ProcessSignal::kill},
        {"0, 1, negatives and kept are never signalled, and are told apart",
         {0, 1, -1, INT32_MIN, 70, 30, 70},
         true,
         {30},
         ProcessSignal::kill,
         {0, 1, -1, INT32_MIN, 70}},
        {"repeats are signalled once", {30, 30, 20, 30}, false, {30, 20}, ProcessSignal::terminate},
        {"a gone pid is not reported", {30, 99}, false, {30}, ProcessSignal::terminate},
        {"nothing", {}, true, {}, ProcessSignal::kill},
    };
    for (const auto& row : rows) {
        FakeSignalSender signals;
        signals.failFor(99, ESRCH);
        // 70 is listed like the ordinary pids, so only the kept set can be what spares it. 99 is
        // listed too, so it gets as far as the send and fails there with ESRCH, landing in neither
        // signalled nor refused.
        const auto listed = FakeSignalSender::listed({20, 30, 40, 70, 99});
        const auto outcome = ProcessEnder::signalAction(signals, row.pids, row.force, kept, listed);
        EXPECT_EQ(outcome.signalled, row.expected) << row.name;
        EXPECT_EQ(outcome.refused, row.refused) << row.name;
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
    // Traced: 40 and 41 are ended and the second 40 is ignored. 300 is denied because it is
    // protected, although it is listed, and 0 is denied as well. No send fails here, so the
    // refusal text comes from the protection check alone.
    auto outcome = ProcessEnder::endEach(signals, {40, 300, 0, 40, 41}, "Code Helper", false,
                                         protectedSet, FakeSignalSender::listed({40, 41, 300}),
                                         platformWords(Platform::macOS));
    EXPECT_EQ(outcome.ended, (std::vector<Pid>{40, 41}));
    EXPECT_EQ(outcome.denied, (std::vector<Pid>{300, 0}));
    EXPECT_EQ(
        outcome.failure,
        "macOS did not let Pellmark end Code Helper. It belongs to another user or to the system.");

    signals.failFor(46, EINVAL);
    // 45 fails with EPERM and 46 with EINVAL. Both are denied, but there is a single failure text,
    // so it describes 46, the last one tried.
    auto failed = ProcessEnder::endEach(signals, {45, 46}, "x", true, protectedSet,
                                        FakeSignalSender::listed({45, 46}));
    EXPECT_EQ(failed.denied, (std::vector<Pid>{45, 46}));
    EXPECT_EQ(failed.failure, "Invalid argument") << "a later failure overwrites an earlier one";
    auto gone = ProcessEnder::endEach(signals, {44}, "x", true, protectedSet,
                                      FakeSignalSender::listed({44}));
    EXPECT_EQ(gone.gone, (std::vector<Pid>{44})) << "ended by itself: not a refusal";
    EXPECT_TRUE(gone.denied.empty());
    EXPECT_FALSE(gone.failure);
    // Compares the whole outcome with a default one, so an empty request must leave every list
    // empty and the failure unset.
    EXPECT_EQ(ProcessEnder::endEach(signals, {}, "x", true, protectedSet, {}),
              ProcessEnder::EndOutcome{});
}

// A pid is signalled only while it names the process that was listed: one that ended, one
// whose pid another process took since, and one never listed all get nothing.
TEST(ProcessEnder, OnlyTheListedProcessIsSignalled) {
    struct Row {
        const char* name;
        // Alters the fake after the listing is fixed, standing in for what can happen between the
        // two moments.
        std::function<void(FakeSignalSender&)> change;
        StartTimes listed;
        bool signalled;
    };
    // The listing holds pid 50 with start time 1, which is what the fake reports unless told
    // otherwise. Setting 9000 keeps the pid alive under another identity, and the empty listing
    // shows that a missing start time is treated as a mismatch.
    const std::vector<Row> rows = {
        {"unchanged", [](FakeSignalSender&) {}, {{50, 1}}, true},
        {"ended", [](FakeSignalSender& s) { s.vanish(50); }, {{50, 1}}, false},
        {"pid reused", [](FakeSignalSender& s) { s.setStartTime(50, 9000); }, {{50, 1}}, false},
        {"never listed", [](FakeSignalSender&) {}, {}, false},
    };
    for (const auto& row : rows) {
        for (bool force : {false, true}) {
            FakeSignalSender signals;
            row.change(signals);
            auto action = ProcessEnder::signalAction(signals, {50}, force, {}, row.listed);
            // Uses the same sender as the call before it, so the sent list below covers both
            // paths: it stays empty only if neither of them signalled.
            auto each = ProcessEnder::endEach(signals, {50}, "x", force, {}, row.listed);
            EXPECT_EQ(signals.sent().empty(), !row.signalled) << row.name;
            EXPECT_EQ(action.signalled.empty(), !row.signalled) << row.name;
            EXPECT_EQ(action.gone.empty(), row.signalled) << row.name;
            EXPECT_EQ(each.gone.empty(), row.signalled) << row.name;
            // Holds for the unsignalled rows too: a process that is no longer the listed one
            // counts as gone, not as a refusal to explain to the user.
            EXPECT_FALSE(each.failure) << row.name;
        }
    }
}

}  // namespace
}  // namespace tarnwick
