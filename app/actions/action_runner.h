#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include "app/actions/blocking_work.h"
#include "core/actions/action_cause.h"
#include "core/actions/action_trace.h"
#include "core/actions/app_remover.h"
#include "core/actions/process_ender.h"
#include "core/jobs/job_source.h"
#include "core/platform/pid.h"
#include "core/process/process_tools.h"
#include "core/snapshot/engine_snapshot.h"

namespace tarnwick {

class TarnwickStore;

// The one owner of every ending: whoever asks (the dashboard, the menu, a notification button or
// the autopilot), it checks the request against the processes that must never be signalled,
// sends the signals off the main thread, writes the trace line, records what ended in the stall
// ledger and hands the outcome back on the main thread. Each request names its processes with
// the start times they had when the request was made, so a pid that ended and was taken by
// another process since is never signalled.
class ActionRunner : public QObject {
    Q_OBJECT
public:
    struct Services {
        ProcessTools tools;
        std::shared_ptr<const ActionTrace> trace;  // none: nothing is traced
        Pid selfPid = 0;
    };

    // Who asked and why, and the processes as they were when the request was made.
    struct Request {
        std::string source;  // "dashboard", "menu", "notification" or "autopilot"
        ActionCause cause;
        StartTimes starts;  // each requested pid with its start time then; others are not signalled
    };

    template <class Outcome>
    using Done = std::function<void(const Outcome&)>;

    ActionRunner(TarnwickStore& store, Services services, QObject* parent = nullptr);

    // SIGTERM (SIGKILL with `force`) to an engine action's pids. `done` gets the pids signalled,
    // in the action's order; nothing is signalled without a snapshot.
    void perform(const EngineAction& action, bool force, Request request,
                 Done<std::vector<Pid>> done,
                 const std::source_location& where = std::source_location::current());

    // Processes picked one by one; `label` names them in the refusal text and the trace.
    void endProcesses(const std::vector<Pid>& pids, const std::string& label, bool force,
                      Request request, Done<ProcessEnder::EndOutcome> done,
                      const std::source_location& where = std::source_location::current());

    // Freezes and kills a whole application (`name`), then asks for a refresh.
    void removeApp(const std::vector<Pid>& pids, const std::string& name, double estimatedMB,
                   Request request, Done<AppRemover::Result> done,
                   const std::source_location& where = std::source_location::current());

    // Stops one agent session, deepest processes first, then asks for a refresh. Only for
    // consumers of the agent-session kind with a root pid, and only while a snapshot is held.
    void stopAgentSession(const EngineConsumer& session, Request request,
                          Done<std::vector<Pid>> done,
                          const std::source_location& where = std::source_location::current());

    // Stops a background job (and keeps it from starting again with `disable`), then asks for a
    // refresh.
    void stopBackgroundJob(std::shared_ptr<JobSource> source, const BackgroundJob& job,
                           bool disable, Request request, Done<JobActionResult> done,
                           const std::source_location& where = std::source_location::current());

    // Waits for the endings in flight; their outcomes arrive with the next turn of the event
    // loop. For tests and shutdown.
    bool waitForDone(int msecs = -1) {
        return work_.waitForDone(msecs) && jobWork_.waitForDone(msecs);
    }

private:
    void record(const std::string& label, const Request& request, const std::vector<Pid>& ended,
                std::int64_t estimatedMB);

    TarnwickStore& store_;
    Services services_;
    BlockingWork work_;
    // Stops of background jobs wait on the service manager (and on a password dialog): two slow
    // ones must not hold up a Close.
    BlockingWork jobWork_;
};

}  // namespace tarnwick
