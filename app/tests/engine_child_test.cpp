#include "app/engine_child.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <optional>

#include "support/fake_engine.h"
#include "testing/helper_processes.h"
#include "testing/sanitizer.h"

extern char** environ;

namespace tarnwick {
namespace {

using EndWatch = EngineChild::EndWatch;

std::vector<std::string> ownEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

// An empty environment stands for the test's own, so a test cannot use this helper to ask for a
// child with no variables at all.
EngineChildCommand commandFor(const QString& program, std::vector<std::string> environment = {}) {
    if (environment.empty()) environment = ownEnvironment();
    return {program.toStdString(), {"--json"}, std::move(environment)};
}

// Runs the child to its end in an event loop of its own, as the application's main loop would.
std::optional<EngineChildOutcome> run(EngineChildCommand command, EngineChildLimits limits = {},
                                      EndWatch watch = EndWatch::exitDescriptor) {
    std::optional<EngineChildOutcome> outcome;
    QEventLoop loop;
    // The callback writes to outcome and loop by reference, so the child is declared after both
    // and is destroyed before them. It has to report from within exec(): a quit() called before
    // the loop runs has no effect, and the run would then last until the guard timer.
    EngineChild child(
        std::move(command), limits,
        [&](EngineChildOutcome o) {
            outcome = std::move(o);
            loop.quit();
        },
        nullptr, watch);
    // With the loop as its context object, the timer dies with the loop, so a run that ends early
    // leaves no late call behind.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return outcome;
}

std::optional<EngineChildOutcome> run(const QString& program, EngineChildLimits limits = {},
                                      EndWatch watch = EndWatch::exitDescriptor) {
    return run(commandFor(program), limits, watch);
}

const char* nameOf(EndWatch watch) {
    return watch == EndWatch::exitDescriptor ? "exit descriptor" : "polling";
}

TEST(EngineChild, CapturesBothStreamsAndTheExitStatusWhicheverWayItsEndIsSeen) {
    test::FakeEngines engines;
    // printf repeats its format for each argument, and %.0s prints none of the number, so seq
    // yields exactly 70000 x's. That is more than the 65536 bytes a Linux pipe holds by default,
    // so output that nobody drained from a pipe would block the script.
    const QString engine = engines.script(
        "echo \"args:$*\"; echo oops >&2; printf 'x%.0s' $(seq 1 70000) >&2; exit 3");
    for (const EndWatch watch : {EndWatch::exitDescriptor, EndWatch::polling}) {
        const auto outcome = run(engine, {}, watch);
        ASSERT_TRUE(outcome) << nameOf(watch);
        ASSERT_TRUE(outcome->started) << nameOf(watch);
        EXPECT_EQ(outcome->standardOutput, "args:--json\n") << nameOf(watch);
        EXPECT_EQ(outcome->standardError.substr(0, 5), "oops\n") << nameOf(watch);
        EXPECT_EQ(outcome->standardError.size(), 5u + 70000u) << nameOf(watch);
        EXPECT_EQ(outcome->exitStatus, 3) << nameOf(watch);
        EXPECT_FALSE(outcome->timedOut || outcome->overflowed) << nameOf(watch);
    }
}

TEST(EngineChild, PassesTheGivenEnvironmentOnly) {
    test::FakeEngines engines;
    // The form ${NAME-unset} without a colon substitutes only for a variable that is absent. A
    // variable set to nothing thus prints as "keep=", while one missing from the list prints
    // "unset", so the two cases stay distinct.
    const auto outcome = run(commandFor(
        engines.script(
            "echo \"keep=${TARNWICK_KEEP_PROFILES-unset} tabs=${TARNWICK_READ_TABS-unset}\""),
        {"TARNWICK_KEEP_PROFILES=", "PATH=/usr/bin:/bin"}));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->standardOutput, "keep= tabs=unset\n");
}

TEST(EngineChild, AFileThatCannotBeStartedSaysWhy) {
    test::FakeEngines engines;
    // The three rows are a file without execute permission, a path that does not exist and an
    // empty path. Each must still produce an outcome, with started false and the system's own
    // error text.
    const std::vector<std::pair<QString, std::string>> rows = {
        {engines.script("echo hi", /*executable=*/false), std::strerror(EACCES)},
        {engines.folder() + QStringLiteral("/absent"), std::strerror(ENOENT)},
        {QString(), std::strerror(ENOENT)},
    };
    for (const auto& [program, why] : rows) {
        const auto outcome = run(program);
        ASSERT_TRUE(outcome) << program.toStdString();
        EXPECT_FALSE(outcome->started) << program.toStdString();
        EXPECT_EQ(outcome->startError, why) << program.toStdString();
    }
}

// Whatever the application has set (the session bus library ignores SIGPIPE; a handler, a
// blocked signal), the engine starts with default signals, no core file and the output limit as
// its file-size limit.
TEST(EngineChild, TheEngineStartsWithDefaultSignalsAndItsOwnLimits) {
    // An ignored signal and a blocked mask both survive exec, whereas a handler is reset to the
    // default by exec itself. The ignored and blocked ones therefore reach the engine unless they
    // are undone before it starts.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction handled {};
    handled.sa_handler = [](int) {};
    struct sigaction pipeBefore {};
    struct sigaction xfszBefore {};
    struct sigaction usr1Before {};
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &pipeBefore), 0);
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &xfszBefore), 0);
    ASSERT_EQ(::sigaction(SIGUSR1, &handled, &usr1Before), 0);
    sigset_t usr2;
    sigemptyset(&usr2);
    sigaddset(&usr2, SIGUSR2);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &usr2, nullptr), 0);

    test::FakeEngines engines;
    EngineChildLimits limits;
    limits.maxOutputBytes = 1000;
    const auto outcome = run(engines.script("grep -E '^Sig(Ign|Blk):' /proc/$$/status; "
                                            "grep -E '^Max (core )?file size' /proc/$$/limits"),
                             limits);

    ::pthread_sigmask(SIG_UNBLOCK, &usr2, nullptr);
    ::sigaction(SIGPIPE, &pipeBefore, nullptr);
    ::sigaction(SIGXFSZ, &xfszBefore, nullptr);
    ::sigaction(SIGUSR1, &usr1Before, nullptr);

    // The signal settings are put back before this assertion, because a failing ASSERT returns
    // from the test at once and would leave them changed for the tests that follow.
    ASSERT_TRUE(outcome);
    const std::string& said = outcome->standardOutput;
    // Reads the hexadecimal mask after "field:". A missing field yields all ones, so the checks
    // below fail instead of passing on absent data.
    auto mask = [&](const std::string& field) {
        const auto at = said.find(field + ":");
        return at == std::string::npos
                   ? ~0ull
                   : std::stoull(said.substr(at + field.size() + 1), nullptr, 16);
    };
    // Signal n is bit n-1 in these masks: SIGPIPE, 13 on x86 Linux, is 0x1000.
    auto bit = [](int signal) { return 1ull << (signal - 1); };
    EXPECT_EQ(mask("SigIgn") & (bit(SIGPIPE) | bit(SIGXFSZ)), 0u) << said;
    EXPECT_EQ(mask("SigBlk"), 0u) << said;
    // The file-size limit is one byte above maxOutputBytes, 1001 for 1000, so output of exactly
    // the limit still fits. The trailing space keeps a longer number from matching.
    EXPECT_NE(said.find("Max file size             1001 "), std::string::npos) << said;
    EXPECT_NE(said.find("Max core file size        0 "), std::string::npos) << said;
}

TEST(EngineChild, AnEngineThatNeverExitsIsStoppedAtTheTimeOut) {
    test::FakeEngines engines;
    EngineChildLimits limits;
    limits.timeout = std::chrono::milliseconds(300);
    QElapsedTimer t;
    t.start();
    // exec puts sleep in the shell's own process, so stopping that one process stops the whole
    // script.
    const auto outcome = run(engines.script("echo partial; exec sleep 600"), limits);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->started);
    EXPECT_TRUE(outcome->timedOut);
    EXPECT_EQ(outcome->exitStatus, -1);
    // A timed-out run keeps what was written before it was stopped, unlike an overflowing one.
    EXPECT_EQ(outcome->standardOutput, "partial\n");
    EXPECT_LT(t.elapsed(), 5000);
}

// The kernel stops a writer at the output limit: endless output ends the run at once, well
// before its time-out, and a script that ends normally after its writer was stopped is still
// told as too much output. Output of exactly the limit is whole.
TEST(EngineChild, OutputPastTheLimitIsStoppedAsItIsWrittenWhateverItsShape) {
    constexpr std::size_t kLimit = 1 << 20;
    struct Row {
        const char* what;
        QByteArray body;
        bool overflows;
    };
    // The burst rows end with exit 0 even though head was stopped, so the shell's own status
    // cannot reveal the overflow. The last row writes 1048576 bytes, which is exactly 1 << 20.
    const std::vector<Row> rows = {
        {"endless standard output", "exec yes garbage", true},
        {"a 20 MB burst, then a normal end", "head -c 20000000 /dev/zero; exit 0", true},
        {"endless standard error", "exec yes garbage >&2", true},
        {"a 20 MB burst on standard error", "head -c 20000000 /dev/zero >&2; exit 0", true},
        {"exactly the limit", "head -c 1048576 /dev/zero", false},
    };
    test::FakeEngines engines;
    EngineChildLimits limits;
    limits.maxOutputBytes = kLimit;
    // Longer than the 20 seconds allowed below and shorter than the 60-second guard in run(), so a
    // run ended only by its time-out shows up as timedOut.
    limits.timeout = std::chrono::seconds(50);
    for (const auto& row : rows) {
        QElapsedTimer t;
        t.start();
        const auto outcome = run(engines.script(row.body), limits);
        ASSERT_TRUE(outcome) << row.what;
        EXPECT_EQ(outcome->overflowed, row.overflows) << row.what;
        if (row.overflows) {
            EXPECT_EQ(outcome->exitStatus, -1) << row.what;
            EXPECT_TRUE(outcome->standardOutput.empty() && outcome->standardError.empty())
                << row.what << ": nothing of an overflowing run is held";
        } else {
            EXPECT_EQ(outcome->exitStatus, 0) << row.what;
            EXPECT_EQ(outcome->standardOutput.size(), kLimit) << row.what;
        }
        EXPECT_FALSE(outcome->timedOut) << row.what;
        EXPECT_LT(t.elapsed(), 20000) << row.what << ": stopped as it wrote";
    }
}

// A figure of /proc/self/status in KiB ("VmHWM:", the peak resident size).
std::optional<long> statusKiB(const char* field) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field)) {
            // For "VmHWM:   5120 kB" this drops the field name, trims to "5120 kB" and converts
            // the first word, 5120.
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
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 here resets the peak resident size to the current one. Without that, a higher peak
    // from an earlier test would hide any growth in this run.
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) {
        GTEST_SKIP() << "the peak resident size cannot be reset here";
    }
    // Closing flushes QFile's buffer, so the reset reaches the kernel before the first figure is
    // read.
    clear.close();
    const auto before = statusKiB("VmHWM:");
    ASSERT_TRUE(before);
    test::FakeEngines engines;
    EngineChildLimits limits;
    limits.maxOutputBytes = 4 << 20;
    const auto outcome = run(engines.script("exec yes garbage"), limits);
    ASSERT_TRUE(outcome);
    ASSERT_TRUE(outcome->overflowed);
    const auto after = statusKiB("VmHWM:");
    ASSERT_TRUE(after);
    const long growthKiB = *after - *before;
    RecordProperty("peakGrowthKiB", static_cast<int>(growthKiB));
    // The limit is 4096 KiB, so the peak may rise by less than 12288 KiB.
    EXPECT_LT(growthKiB, 3 * static_cast<long>(limits.maxOutputBytes >> 10))
        << "the peak rose by " << growthKiB << " KiB against a " << (limits.maxOutputBytes >> 10)
        << " KiB limit";
}

// Destroying the run (the application quitting) kills and reaps its engine, and nothing is
// reported.
TEST(EngineChild, DestroyingARunEndsItsEngineWithoutAWord) {
    test::FakeEngines engines;
    bool told = false;
    pid_t pid = 0;
    {
        EngineChild child(commandFor(engines.script("exec sleep 600")), {},
                          [&](EngineChildOutcome) { told = true; });
        // The pid is read before any event loop has run, so the engine must already be started
        // when the constructor returns.
        pid = child.pid();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(testing::HelperProcesses::isRunning(pid));
    }
    // Signal 0 only asks whether the process exists. A killed but unreaped child still exists, so
    // ESRCH proves the reaping as well.
    EXPECT_EQ(::kill(pid, 0), -1) << "the engine was killed and reaped";
    EXPECT_EQ(errno, ESRCH);
    QEventLoop loop;
    // Gives a report that was already queued the chance to arrive before told is checked.
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(told);
}

// The thread that runs the event loop sleeps while the engine runs: it wakes for the end, not
// for output or a check of its own every so often.
TEST(EngineChild, TheEventLoopSleepsWhileTheEngineRuns) {
    QFile status(QStringLiteral("/proc/thread-self/status"));
    auto switches = [&]() -> long {
        if (!status.open(QIODevice::ReadOnly)) return -1;
        const QByteArray text = status.readAll();
        status.close();
        // The leading newline keeps the search from matching inside "nonvoluntary_ctxt_switches:".
        // The pattern is 25 characters long, hence the offset on the next line.
        const qsizetype at = text.indexOf("\nvoluntary_ctxt_switches:");
        return at < 0 ? -1 : text.mid(at + 25).split('\n')[0].trimmed().toLong();
    };
    if (switches() < 0) GTEST_SKIP() << "no per-thread switch counts here";
    test::FakeEngines engines;
    // Output through the run, a slow start and a slow end: two seconds the old runner woke for
    // twenty times at the least.
    const QString engine = engines.script(
        "sleep 0.5; i=0; while [ $i -lt 20 ]; do echo line $i; i=$((i+1)); sleep 0.05; done; "
        "sleep 0.5");
    const long before = switches();
    // This uses the default exit descriptor; the polling watch is not held to the wake-up limit.
    const auto outcome = run(engine);
    const long woken = switches() - before;
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exitStatus, 0);
    EXPECT_EQ(std::count(outcome->standardOutput.begin(), outcome->standardOutput.end(), '\n'), 20);
    RecordProperty("wakeups", static_cast<int>(woken));
    // Waking for each of the 20 lines would already exceed this limit, while a few switches around
    // the start and the end still fit.
    EXPECT_LE(woken, 4) << "the loop woke " << woken << " times during a two-second run";
}

}  // namespace
}  // namespace tarnwick
