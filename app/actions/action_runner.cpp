/*
 * Carries out requests to end processes, whichever kind they are, in the same stages: copy the
 * kept pids out of the store, do the blocking part on a worker, then come back to the runner's
 * thread. The worker half captures neither the runner nor the store, just copies of what it needs;
 * it sends the signals and writes the trace line. The second half enters what ended in the ledger
 * through record() and then calls `done`. Background jobs take this path on a second pool, so a
 * slow one delays other jobs but not the rest.
 */
#include "app/actions/action_runner.h"

#include "app/tarnwick_store.h"
#include "core/actions/ending_texts.h"
#include "core/actions/session_stopper.h"
#include "core/actions/trace_details.h"
#include "core/process/process_tree.h"

namespace tarnwick {

namespace {

// Endings wait for their processes to go (up to a few seconds each); two may run at once, and
// more wait their turn rather than take threads the rest of the application needs.
constexpr int kEndingThreads = 2;
// A third job stop waits for one of the two already running, while perform() and the other endings
// still find their own two threads.
constexpr int kJobThreads = 2;

// Runs on the worker before the outcome is handed back, so the line is written even when the
// runner is going away and the second half gets dropped.
void writeTrace(const std::shared_ptr<const ActionTrace>& trace, const EndTraceDetails& details,
                const CallSite& caller) {
    if (trace) trace->record("end", details.toJson(), caller);
}

// Never signalled, whoever asks: pid 1, this application with its ancestors, the service
// manager's own processes, and the kept profiles `kept`. Read afresh for every ending.
PidSet protectedSet(const ProcessTools& tools, Pid selfPid, const PidSet& kept) {
    // Called inside the worker half, after any wait for a free thread, so the system's processes
    // are looked up just before the signals go out. `kept` is older: it was copied when the
    // request came in.
    PidSet out = ProcessTree::systemProtectedPids(tools, selfPid);
    // The result is a union: with system pids {1, 400} and kept pids {400, 900}, it holds 1, 400
    // and 900.
    out.insert(kept.begin(), kept.end());
    return out;
}

}  // namespace

// The store is held by reference and must outlive the runner. The pools are the last members, so
// they are destroyed first and wait there for their work while the other members still exist.
ActionRunner::ActionRunner(TarnwickStore& store, Services services, QObject* parent)
    : QObject(parent),
      store_(store),
      services_(std::move(services)),
      work_(kEndingThreads),
      jobWork_(kJobThreads) {}

// `where` defaults to the line of the call, so the trace names the place that asked. A wrapper
// that wants its own caller named has to pass `where` along.
void ActionRunner::perform(const EngineAction& action, bool force, Request request,
                           Done<std::vector<Pid>> done, const std::source_location& where) {
    // An action that ends nothing, or a request while no snapshot is held, is answered with an
    // empty list from inside this call. Callers must be ready for `done` to run before perform()
    // returns.
    if (!action.endsProcesses() || !store_.snapshot()) {
        if (done) done({});
        return;
    }
    // Read here because the store belongs to the main thread; the worker gets this copy. A profile
    // kept after this point does not affect a request already under way.
    const PidSet kept = store_.keptPids();
    // Both halves copy the request: the order in which a call's arguments are made is
    // unspecified, so a request moved into one half could reach the other empty.
    work_.run(
        this,
        [tools = services_.tools, selfPid = services_.selfPid, trace = services_.trace, action,
         force, kept, starts = request.starts, source = request.source,
         caller = CallSite::from(where)] {
            const auto outcome = ProcessEnder::signalAction(
                *tools.signals, action.pids, force, protectedSet(tools, selfPid, kept), starts);
            // The named fields must stay in the order EndTraceDetails declares them, or this does
            // not compile; fields left out take their defaults. `requested` is the full list, to
            // set against the results: of 10, 11 and 12, say, 10 signalled, 11 denied and 12 gone.
            writeTrace(trace,
                       {.path = "perform",
                        .source = source,
                        .label = action.label,
                        .force = force,
                        .requested = action.pids,
                        .signaled = outcome.signalled,
                        .denied = outcome.refused,
                        .gone = outcome.gone},
                       caller);
            return outcome;
        },
        [this, action, request,
         done = std::move(done)](const ProcessEnder::ActionOutcome& outcome) {
            // Recorded before `done` runs, so a callback that reads the store finds this ending
            // there. The estimate is the action's whole figure, even when just some of its pids
            // were signalled.
            record(action.label, request, outcome.signalled, action.reclaim_mb);
            if (done) done(outcome.signalled);
        });
}

void ActionRunner::endProcesses(const std::vector<Pid>& pids, const std::string& label, bool force,
                                Request request, Done<ProcessEnder::EndOutcome> done,
                                const std::source_location& where) {
    if (!store_.snapshot()) {
        // Answered from inside the call, with nothing ended and the requested pids handed back in
        // the outcome.
        if (done) done({{}, pids, {}, std::nullopt});
        return;
    }
    const PidSet kept = store_.keptPids();
    work_.run(
        this,
        [tools = services_.tools, selfPid = services_.selfPid, trace = services_.trace, pids, label,
         force, kept, starts = request.starts, source = request.source,
         caller = CallSite::from(where)] {
            auto outcome = ProcessEnder::endEach(*tools.signals, pids, label, force,
                                                 protectedSet(tools, selfPid, kept), starts);
            writeTrace(trace,
                       {.path = "endProcesses",
                        .source = source,
                        .label = label,
                        .force = force,
                        .requested = pids,
                        .signaled = outcome.ended,
                        .denied = outcome.denied,
                        .gone = outcome.gone},
                       caller);
            return outcome;
        },
        [this, label, request, done = std::move(done)](const ProcessEnder::EndOutcome& outcome) {
            // Processes picked by hand come with no estimate of the memory they free, so the
            // ledger gets 0.
            record(label, request, outcome.ended, 0);
            if (done) done(outcome);
        });
}

void ActionRunner::removeApp(const std::vector<Pid>& pids, const std::string& name,
                             double estimatedMB, Request request, Done<AppRemover::Result> done,
                             const std::source_location& where) {
    // Returns without calling `done`, unlike the two methods above, so a caller must not depend on
    // an answer when no snapshot is held.
    if (!store_.snapshot()) return;
    const PidSet kept = store_.keptPids();
    work_.run(
        this,
        [tools = services_.tools, selfPid = services_.selfPid, trace = services_.trace, pids, name,
         kept, starts = request.starts, source = request.source, caller = CallSite::from(where)] {
            // AppRemover takes `kept` and `selfPid` as they are, not a set made by protectedSet().
            auto result = AppRemover::remove(tools, pids, starts, kept, selfPid);
            writeTrace(trace,
                       {.path = "removeApp",
                        .source = source,
                        .label = name,
                        .force = true,
                        .requested = pids,
                        .signaled = result.ended,
                        .skipped = result.skipped,
                        .bootout = result.bootedOut,
                        .gone = result.gone},
                       caller);
            return result;
        },
        [this, name, estimatedMB, request,
         done = std::move(done)](const AppRemover::Result& result) {
            // The cast drops the fraction: an estimate of 812.9 MB is recorded as 812.
            record(EndingTexts::removeAppLedgerLabel(name), request, result.ended,
                   static_cast<std::int64_t>(estimatedMB));
            // Asked for even when nothing ended and record() wrote nothing, so the views catch up
            // with the processes as they are now.
            if (store_.requestRefresh) store_.requestRefresh();
            if (done) done(result);
        });
}

void ActionRunner::stopAgentSession(const EngineConsumer& session, Request request,
                                    Done<std::vector<Pid>> done,
                                    const std::source_location& where) {
    // The worker dereferences the root pid without another look, so it has to be checked here. A
    // request that fails one of these checks is dropped with no call to `done`.
    if (session.kind != ConsumerKind::agentSession || !session.root_pid || !store_.snapshot())
        return;
    const PidSet kept = store_.keptPids();
    // Made once, so that the trace line and the ledger entry carry the same text.
    const std::string label = EndingTexts::stopSessionLabel(session.name);
    work_.run(
        this,
        [tools = services_.tools, selfPid = services_.selfPid, trace = services_.trace, session,
         label, kept, starts = request.starts, source = request.source,
         caller = CallSite::from(where)] {
            auto outcome =
                SessionStopper::stop(tools, session.pids, *session.root_pid, selfPid, starts, kept);
            writeTrace(trace,
                       {.path = "stopAgentSession",
                        .source = source,
                        .label = label,
                        .requested = session.pids,
                        .signaled = outcome.ended,
                        .denied = outcome.refused},
                       caller);
            return outcome.ended;
        },
        [this, label, mb = session.mb, request,
         done = std::move(done)](const std::vector<Pid>& ended) {
            record(label, request, ended, static_cast<std::int64_t>(mb));
            if (store_.requestRefresh) store_.requestRefresh();
            if (done) done(ended);
        });
}

void ActionRunner::stopBackgroundJob(std::shared_ptr<JobSource> source, const BackgroundJob& job,
                                     bool disable, Request request, Done<JobActionResult> done,
                                     const std::source_location& where) {
    // No snapshot is needed to stop a job, since the work goes through `source`; just the ledger
    // entry further down depends on one. The shared pointer moves into the worker half, which
    // keeps the source alive until stop() returns, even if the window that asked has closed.
    const PidSet kept = store_.keptPids();
    jobWork_.run(
        this,
        [source = std::move(source), trace = services_.trace, job, disable, kept,
         from = request.source, caller = CallSite::from(where)] {
            JobActionResult result = source->stop(job, disable, kept);
            writeTrace(trace,
                       {.path = "stopBackgroundJob",
                        .source = from,
                        .label = job.definition.label,
                        .force = true,
                        .requested = job.tree,
                        .signaled = result.ended,
                        .scope = std::string(storedText(job.definition.scope)),
                        .disable = disable,
                        .error = result.error.value_or("")},
                       caller);
            return result;
        },
        [this, job, request, done = std::move(done)](const JobActionResult& result) {
            // Recorded against the snapshot of the moment, when there is one to compare with.
            if (store_.snapshot()) {
                record("Stop background job " + job.definition.label, request, result.ended,
                       static_cast<std::int64_t>(job.footprintMB));
            }
            if (store_.requestRefresh) store_.requestRefresh();
            if (done) done(result);
        });
}

void ActionRunner::record(const std::string& label, const Request& request,
                          const std::vector<Pid>& ended, std::int64_t estimatedMB) {
    // An ending that reached no process leaves no ledger entry, whatever estimate came with it.
    if (ended.empty()) return;
    store_.recordAction(label, request.source, ended, estimatedMB, request.cause);
}

}  // namespace tarnwick
