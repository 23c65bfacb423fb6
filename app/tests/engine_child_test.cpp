#include "app/engine_child.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "support/fake_engine.h"

namespace tarnwick {
namespace {

const std::atomic<bool> kNotCancelled{false};

EngineChildOutcome run(const QString& program, EngineChildLimits limits = {}) {
    return runEngineChild(program, QProcessEnvironment::systemEnvironment(), limits, kNotCancelled);
}

TEST(EngineChild, CapturesBothStreamsAndTheExitStatus) {
    test::FakeEngines engines;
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
    const auto outcome = runEngineChild(
        engines.script(
            "echo \"keep=${TARNWICK_KEEP_PROFILES-unset} tabs=${TARNWICK_READ_TABS-unset}\""),
        env, {}, kNotCancelled);
    EXPECT_EQ(outcome.standardOutput, QByteArray("keep= tabs=unset\n"));
}

TEST(EngineChild, AFileThatCannotBeStartedSaysWhy) {
    test::FakeEngines engines;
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
    const auto outcome = run(engines.script("echo partial; exec sleep 600"), limits);
    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.timedOut);
    EXPECT_EQ(outcome.exitStatus, -1);
    EXPECT_EQ(outcome.standardOutput, QByteArray("partial\n"));
    EXPECT_LT(t.elapsed(), 5000);
}

TEST(EngineChild, AnEngineThatPrintsWithoutEndIsStoppedAtTheOutputLimit) {
    test::FakeEngines engines;
    EngineChildLimits limits;
    limits.maxOutputBytes = 1 << 20;
    const auto outcome = run(engines.script("exec yes garbage"), limits);
    EXPECT_TRUE(outcome.overflowed);
    EXPECT_GT(outcome.standardOutput.size(), limits.maxOutputBytes);
}

TEST(EngineChild, QuittingStopsARunningEngine) {
    test::FakeEngines engines;
    const std::atomic<bool> cancelled{true};
    const auto outcome = runEngineChild(engines.script("exec sleep 600"),
                                        QProcessEnvironment::systemEnvironment(), {}, cancelled);
    EXPECT_TRUE(outcome.cancelled);
}

}  // namespace
}  // namespace tarnwick
