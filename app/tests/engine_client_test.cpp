/*
 * Runs the engine client against small scripts and checks what comes back: a snapshot, an error or
 * a time-out. The tests that start an engine put a script's path in TARNWICK_ENGINE first, then
 * build a client and ask it for a snapshot. Scripts that report what they were given write it to
 * standard error, and that text returns as the message of an EngineError. An answer reaches a
 * callback tied to a receiver object, so the receiver has to live until the answer is in.
 */
#include "app/engine_client.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "support/fake_engine.h"
#include "support/snapshot_documents.h"
#include "support/test_application.h"
#include "testing/scoped_env.h"

namespace tarnwick {
namespace {

// TARNWICK_ENGINE for one test, restored when it ends.
class EngineVariable {
public:
    void set(const QString& path) { variable_.set(path.toStdString()); }

private:
    testing::ScopedEnv variable_{"TARNWICK_ENGINE"};
};

// Turns the callback into a return value by waiting up to 20 seconds. If no answer comes the
// optional is empty, so callers assert on it before they look inside.
std::optional<EngineOutcome> fetch(EngineClient& client, const QStringList& keep = {},
                                   bool tabs = false) {
    // Declared before the receiver and so destroyed after it. The callback writes here through a
    // reference, and the end of the receiver is what stops a late answer.
    std::optional<EngineOutcome> result;
    QObject receiver;
    client.fetchSnapshot(keep, tabs, &receiver, [&](const EngineOutcome& o) { result = o; });
    test::waitUntil([&] { return result.has_value(); }, std::chrono::seconds(20));
    return result;
}

TEST(EngineClient, TheEmbeddedEngineWinsOverTheVariable) {
    EngineVariable variable;
    test::FakeEngines engines;
    QTemporaryDir resources;
    QDir().mkpath(resources.filePath(QStringLiteral("bin")));
    const QString embedded = resources.filePath(QStringLiteral("bin/tarnwick"));
    // The headline in the printed document tells which of the two engines ran.
    QFile::copy(engines.printing(test::Document().level("Critical", "embedded").bytes()), embedded);
    variable.set(engines.printing(test::Document().level("Warn", "variable").bytes()));

    // The first folder does not exist, so the client has to go on to the second one to find
    // bin/tarnwick.
    EngineClient withEmbedded(EngineClient::Config{
        {std::filesystem::path("/nonexistent"), resources.path().toStdString()}, {}, {}});
    auto outcome = fetch(withEmbedded);
    ASSERT_TRUE(outcome);
    ASSERT_TRUE(std::holds_alternative<EngineSnapshot>(*outcome));
    EXPECT_EQ(std::get<EngineSnapshot>(*outcome).advice.headline, "embedded");

    // With no resource folders the same variable, still set, decides. This shows that it was
    // usable all along and lost above by precedence.
    EngineClient without(EngineClient::Config{});
    outcome = fetch(without);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(std::get<EngineSnapshot>(*outcome).advice.headline, "variable");
}

TEST(EngineClient, TheChildGetsKeptProfilesAndTheTabSwitch) {
    EngineVariable variable;
    test::FakeEngines engines;
    // Set in the test's own environment, so the row that expects "unset" proves that the client
    // takes the variable away from the child when tabs is false.
    qputenv("TARNWICK_READ_TABS", "1");
    // The shell form ${NAME-unset} gives "unset" just when the variable is absent; an empty one
    // would print "tabs=" and fail the first row. The kept profiles have no such default, so
    // absent and empty look the same there.
    variable.set(engines.script(
        "echo \"keep=$TARNWICK_KEEP_PROFILES tabs=${TARNWICK_READ_TABS-unset}\" >&2"));
    EngineClient client(EngineClient::Config{});
    struct Row {
        QStringList keep;
        bool tabs;
        std::string message;
    };
    // A and B arrive joined by a comma. The newline that echo adds is part of the expected
    // message, so the client must hand on the text untrimmed.
    for (const auto& row : std::vector<Row>{
             {{}, false, "keep= tabs=unset\n"},
             {{QStringLiteral("A"), QStringLiteral("B")}, true, "keep=A,B tabs=1\n"}}) {
        const auto outcome = fetch(client, row.keep, row.tabs);
        ASSERT_TRUE(outcome);
        ASSERT_TRUE(std::holds_alternative<EngineError>(*outcome));
        EXPECT_EQ(std::get<EngineError>(*outcome).message, row.message);
    }
    qunsetenv("TARNWICK_READ_TABS");
}

// The full run passes "--json" alone; the run of the system's figures adds "--system-only".
TEST(EngineClient, TheSystemOnlyRunAsksTheEngineForLess) {
    EngineVariable variable;
    test::FakeEngines engines;
    // "$*" joins the arguments with spaces, so one line shows which ones came and in what order.
    variable.set(engines.script("echo \"args=$*\" >&2"));
    EngineClient client(EngineClient::Config{});
    for (const auto& [systemOnly, said] : std::vector<std::pair<bool, std::string>>{
             {false, "args=--json\n"}, {true, "args=--json --system-only\n"}}) {
        std::optional<EngineOutcome> result;
        QObject receiver;
        // Calls the client directly because fetch() has no parameter for systemOnly.
        client.fetchSnapshot(
            {}, false, &receiver, [&](const EngineOutcome& o) { result = o; }, systemOnly);
        ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
        ASSERT_TRUE(std::holds_alternative<EngineError>(*result));
        EXPECT_EQ(std::get<EngineError>(*result).message, said);
    }
}

TEST(EngineClient, AnEngineThatNeverAnswersFailsAtTheTimeOut) {
    EngineVariable variable;
    test::FakeEngines engines;
    // exec replaces the shell with sleep, so the process the client started is the sleeping one
    // itself and not a shell waiting for a child.
    variable.set(engines.script("exec sleep 600"));
    EngineClient::Config config;
    // 2000 ms appears as "2 seconds" in the description. It is well below the 20 seconds that
    // fetch() waits, so the client's limit ends the run first.
    config.limits.timeout = std::chrono::milliseconds(2000);
    EngineClient client(config);
    const auto outcome = fetch(client);
    ASSERT_TRUE(outcome);
    ASSERT_TRUE(std::holds_alternative<EngineError>(*outcome));
    EXPECT_EQ(std::get<EngineError>(*outcome).description(),
              "Engine failed to run: no answer within 2 seconds; the engine was stopped");
    EXPECT_EQ(std::get<EngineError>(*outcome).kind, EngineError::Case::timedOut);
}

TEST(EngineClient, NoCompletionRunsForAReceiverThatIsGone) {
    EngineVariable variable;
    test::FakeEngines engines;
    variable.set(engines.printing(test::Document().bytes()));
    EngineClient client(EngineClient::Config{});
    // Lives outside the block, so a callback that did run would still have a valid place to write.
    bool called = false;
    {
        QObject receiver;
        client.fetchSnapshot({}, false, &receiver, [&](const EngineOutcome&) { called = true; });
    }
    // A second request that is answered shows that the client still works after it lost a
    // receiver, and gives the first run time to end.
    std::optional<EngineOutcome> later;
    QObject other;
    client.fetchSnapshot({}, false, &other, [&](const EngineOutcome& o) { later = o; });
    ASSERT_TRUE(test::waitUntil([&] { return later.has_value(); }));
    // The condition is never true, so this lets 300 ms pass in which a late first callback would
    // show itself.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(called);
}

TEST(EngineClient, ResourcesBesideTheApplicationCoverTheInstalledAndTheBuildLayout) {
    // The installed layout comes first, then the build layout. The first path is normalized before
    // the comparison because it may contain steps such as "..".
    const auto folders = EngineClient::resourcesFoldersBeside("/usr/bin");
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].lexically_normal(), std::filesystem::path("/usr/lib/pellmark"));
    EXPECT_EQ(folders[1], std::filesystem::path("/usr/bin/resources"));
}

TEST(EngineClient, AtTheRunLimitACallIsRefusedNotQueued) {
    EngineVariable variable;
    test::FakeEngines engines;
    // Each engine that starts appends a line here, so the file counts real starts independently of
    // what the client reports.
    const QString starts = engines.folder() + QStringLiteral("/starts");
    variable.set(engines.script("echo started >> '" + starts.toUtf8() + "'; exec sleep 600"));
    EngineClient::Config config;
    config.limits.timeout = std::chrono::milliseconds(1500);
    EngineClient client(config);
    QObject receiver;
    int completed = 0;
    std::vector<bool> accepted;
    for (int i = 0; i < 10; ++i) {
        accepted.push_back(
            client.fetchSnapshot({}, false, &receiver, [&](const EngineOutcome&) { ++completed; }));
    }
    // Ten calls go out with no wait between them: the first four are accepted and the other six
    // refused at once. The list spells out a limit of 4, so it has to change together with
    // kMaxConcurrentRuns.
    const std::vector<bool> expected = {true,  true,  true,  true,  false,
                                        false, false, false, false, false};
    EXPECT_EQ(accepted, expected);
    // A refused call is told so by the return value and its completion does not run, so the count
    // stops at the limit and not at ten.
    ASSERT_TRUE(test::waitUntil([&] { return completed == EngineClient::kMaxConcurrentRuns; },
                                std::chrono::seconds(20)));
    // Nothing was waiting behind the hung runs: no engine starts once they are stopped.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(1000));
    QFile file(starts);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("started"), EngineClient::kMaxConcurrentRuns);
    EXPECT_EQ(completed, EngineClient::kMaxConcurrentRuns);
    // A run slot is free again.
    EXPECT_TRUE(client.fetchSnapshot({}, false, &receiver, [](const EngineOutcome&) {}));
}

}  // namespace
}  // namespace tarnwick
