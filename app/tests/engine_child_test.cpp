/*
 * Runs small shell scripts as the engine and checks what runEngineChild reports about them. A
 * script goes through the run helper with the system's environment and a cancel flag that stays
 * false, or directly to runEngineChild when the test supplies its own environment or flag. The
 * cases cover a normal exit, a failed start, and the three ways a run is cut short: time-out,
 * output limit and cancellation. The last tests bound how much output is held and how far this
 * process's peak memory rises.
 */
#include "app/engine_child.h"

#include <gtest/gtest.h>

#include <optional>

#include <cstring>

#include <algorithm>

#include <QFile>

#include <QElapsedTimer>

#include "support/fake_engine.h"
#include "testing/sanitizer.h"

namespace tarnwick {
namespace {

const std::atomic<bool> kNotCancelled{false};

EngineChildOutcome run(const QString& program, EngineChildLimits limits = {}) {
    return runEngineChild(program, QProcessEnvironment::systemEnvironment(), limits, kNotCancelled);
}

TEST(EngineChild, CapturesBothStreamsAndTheExitStatus) {
    test::FakeEngines engines;
    // The 70000 bytes on standard error exceed the usual 64 KiB pipe buffer on Linux, so the
    // script would hang in printf unless both streams were read while it runs. The expected size
    // adds the 5 bytes of "oops" and its newline.
    const auto outcome = run(engines.script(
        "echo \"args:$*\"; echo oops >&2; printf 'x%.0s' $(seq 1 70000) >&2; exit 3"));
    ASSERT_TRUE(outcome.started);
    EXPECT_EQ(outcome.standardOutput, QByteArray("args:--json\n"));
    EXPECT_TRUE(outcome.standardError.startsWith("oops\n"));
    EXPECT_EQ(outcome.standardError.size(), 5 + 70000) << "a chatty engine does not block";
    EXPECT_EQ(outcome.exitStatus, 3);
    EXPECT_FALSE(outcome.timedOut);
}

TEST(EngineChild, PassesTheGivenEnvironmentOnly) {
    test::FakeEngines engines;
    QProcessEnvironment env;
    env.insert(QStringLiteral("TARNWICK_KEEP_PROFILES"), QString());
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    // In the shell, ${NAME-unset} gives "unset" only when the variable doesn't exist. So "keep="
    // shows that a variable set to an empty value is passed on as set, and "tabs=unset" that
    // nothing is added from outside the given environment.
    const auto outcome = runEngineChild(
        engines.script(
            "echo \"keep=${TARNWICK_KEEP_PROFILES-unset} tabs=${TARNWICK_READ_TABS-unset}\""),
        env, {}, kNotCancelled);
    EXPECT_EQ(outcome.standardOutput, QByteArray("keep= tabs=unset\n"));
}

TEST(EngineChild, AFileThatCannotBeStartedSaysWhy) {
    test::FakeEngines engines;
    // Two different failures to start: a file without execute permission and a path that doesn't
    // exist.
    for (const QString& program : {engines.script("echo hi", /*executable=*/false),
                                   engines.folder() + QStringLiteral("/absent")}) {
        const auto outcome = run(program);
        EXPECT_FALSE(outcome.started);
        EXPECT_FALSE(outcome.startError.isEmpty());
    }
}

TEST(EngineChild, AnEngineThatNeverExitsIsStoppedAtTheTimeOut) {
    test::FakeEngines engines;
    EngineChildLimits limits;
    limits.timeout = std::chrono::milliseconds(300);
    QElapsedTimer t;
    t.start();
    // With exec, sleep takes the shell's place, so the process being stopped is the one that
    // sleeps and no child of it is left holding the pipe. What was printed before the time-out
    // must still be returned.
    const auto outcome = run(engines.script("echo partial; exec sleep 600"), limits);
    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.timedOut);
    EXPECT_EQ(outcome.exitStatus, -1);
    EXPECT_EQ(outcome.standardOutput, QByteArray("partial\n"));
    // A loose ceiling for slow machines: far above the 300 ms limit, yet far below the 600 s
    // sleep.
    EXPECT_LT(t.elapsed(), 5000);
}

TEST(EngineChild, AnEngineThatPrintsWithoutEndIsStoppedAtTheOutputLimit) {
    test::FakeEngines engines;
    EngineChildLimits limits;
    limits.maxOutputBytes = 1 << 20;
    const auto outcome = run(engines.script("exec yes garbage"), limits);
    EXPECT_TRUE(outcome.overflowed);
    // The output kept is larger than the limit, because the bytes that cross it are kept too.
    EXPECT_GT(outcome.standardOutput.size(), limits.maxOutputBytes);
}

TEST(EngineChild, QuittingStopsARunningEngine) {
    test::FakeEngines engines;
    // The flag is already set when the run begins, so the result must be reported as cancelled
    // without any later change to it.
    const std::atomic<bool> cancelled{true};
    const auto outcome = runEngineChild(engines.script("exec sleep 600"),
                                        QProcessEnvironment::systemEnvironment(), {}, cancelled);
    EXPECT_TRUE(outcome.cancelled);
}

// The largest pipe a child can ask for: what one read may bring in at most.
qsizetype pipeCapacityBytes() {
    // If the file can't be read, 1 MiB is assumed.
    QFile file(QStringLiteral("/proc/sys/fs/pipe-max-size"));
    if (!file.open(QIODevice::ReadOnly)) return 1 << 20;
    return file.readAll().trimmed().toLongLong();
}

TEST(EngineChild, OutputPastTheLimitIsStoppedAsItArrivesWhateverItsShape) {
    struct Row {
        const char* what;
        QByteArray body;
    };
    // The bursts matter as much as the endless writers: those scripts would end by themselves with
    // status 0, yet 20,000,000 bytes against a limit of 1,048,576 must still be reported as an
    // overflow with exit status -1.
    const std::vector<Row> rows = {
        {"endless standard output", "exec yes garbage"},
        {"a 20 MB burst, then a normal end", "head -c 20000000 /dev/zero; exit 0"},
        {"endless standard error", "exec yes garbage >&2"},
        {"a 20 MB burst on standard error", "head -c 20000000 /dev/zero >&2; exit 0"},
    };
    test::FakeEngines engines;
    EngineChildLimits limits;
    limits.maxOutputBytes = 1 << 20;
    for (const auto& row : rows) {
        const auto outcome = run(engines.script(row.body), limits);
        EXPECT_TRUE(outcome.overflowed) << row.what;
        EXPECT_EQ(outcome.exitStatus, -1) << row.what;
        // The larger of the two streams is held to the limit plus one full pipe. With a pipe
        // maximum of 1 MiB that allows 2 MiB, far less than the 20 MB of a burst.
        EXPECT_LE(std::max(outcome.standardOutput.size(), outcome.standardError.size()),
                  limits.maxOutputBytes + pipeCapacityBytes())
            << row.what << ": held no more than one read past the limit";
    }
}

// A figure of /proc/self/status in KiB ("VmHWM:", the peak resident size).
std::optional<long> statusKiB(const char* field) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(static_cast<qsizetype>(std::strlen(field)))
                .trimmed()
                .split(' ')[0]
                .toLong();
        }
    }
    return std::nullopt;
}

TEST(EngineChild, AnEndlessEngineRaisesPeakMemoryByLittleMoreThanTheLimit) {
    if (!testing::kMemoryFiguresMeaningful) {
        GTEST_SKIP() << "memory figures mean nothing under AddressSanitizer";
    }
    // Writing 5 here makes Linux reset the process's peak resident size to its current size.
    // Without that, a higher peak left by an earlier test in the same process could hide the
    // growth measured here.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) {
        GTEST_SKIP() << "the peak resident size cannot be reset here";
    }
    // The file is buffered, so closing it pushes the byte out to the kernel; that has to happen
    // before the first reading.
    clear.close();
    const auto before = statusKiB("VmHWM:");
    ASSERT_TRUE(before);
    test::FakeEngines engines;
    EngineChildLimits limits;
    limits.maxOutputBytes = 4 << 20;
    const auto outcome = run(engines.script("exec yes garbage"), limits);
    ASSERT_TRUE(outcome.overflowed);
    const auto after = statusKiB("VmHWM:");
    ASSERT_TRUE(after);
    const long growthKiB = *after - *before;
    RecordProperty("peakGrowthKiB", static_cast<int>(growthKiB));
    // Both sides are in KiB: the 4 MiB limit shifted right by 10 is 4096, so the peak may rise by
    // less than 12288 KiB.
    EXPECT_LT(growthKiB, 3 * (limits.maxOutputBytes >> 10))
        << "the peak rose by " << growthKiB << " KiB against a " << (limits.maxOutputBytes >> 10)
        << " KiB limit";
}

}  // namespace
}  // namespace tarnwick
