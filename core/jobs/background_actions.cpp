/*
 * Turns a request to stop, disable or enable a launchd job into launchctl commands and reports the
 * outcome. Both entry points, stop and setDisabled, first ask refusal and then split by scope.
 * System jobs go through one AppleScript run by osascript, while the others call launchctl
 * directly with the user's id. The label check is repeated where arguments and scripts are built,
 * so those helpers also hold when called on their own.
 */
#include "jobs/background_actions.h"

namespace tarnwick {
namespace {

constexpr const char* kLaunchctl = "/bin/launchctl";
constexpr const char* kOsascript = "/usr/bin/osascript";

// The exit status counts only if the command started at all.
bool succeeded(const CommandResult& result) { return result.started && result.exitStatus == 0; }

}  // namespace

std::string_view BackgroundActions::verbText(Verb verb) {
    switch (verb) {
        case Verb::bootout:
            return "bootout";
        case Verb::disable:
            return "disable";
        case Verb::enable:
            return "enable";
    }
    return "bootout";
}

// The label ends up inside a quoted AppleScript string that a shell then runs, so quotes, spaces,
// semicolons, dollar signs and backslashes must not get through. "com.example.agent" passes, while
// "a b" and "a;b" do not. The explicit ranges keep the test independent of the locale, and bytes
// outside ASCII fail it.
bool BackgroundActions::isSafeLabel(std::string_view label) {
    if (label.empty() || label.front() == '-') return false;
    for (char c : label) {
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '.' && c != '_' && c != '@' && c != '+' && c != '-')
            return false;
    }
    return true;
}

// Origin is tested first, so an Apple job gets Apple's text even if its label would fail too.
std::optional<std::string> BackgroundActions::refusal(const BackgroundJob& job) {
    if (job.origin.kind == JobOrigin::Kind::apple) return std::string(kAppleJobText);
    if (!isSafeLabel(job.definition.label)) return std::string(kUnsafeLabelText);
    return std::nullopt;
}

std::optional<std::vector<std::string>> BackgroundActions::arguments(Verb verb,
                                                                     std::string_view label,
                                                                     JobScope scope,
                                                                     std::uint32_t uid) {
    if (!isSafeLabel(label)) return std::nullopt;
    return std::vector<std::string>{std::string(verbText(verb)),
                                    launchdDomain(scope, uid) + "/" + std::string(label)};
}

// Joins one launchctl call per verb with "; ". For bootout and disable that gives two calls on the
// same target, and the second runs even when the first fails. The shell then reports the status of
// the last call, so verb order decides which failure is seen.
std::optional<std::string> BackgroundActions::administratorScript(const std::vector<Verb>& verbs,
                                                                  std::string_view label) {
    if (!isSafeLabel(label)) return std::nullopt;
    std::string commands;
    for (Verb verb : verbs) {
        // The user id does not matter: the system domain is the same for everyone.
        auto args = arguments(verb, label, JobScope::system, 0);
        if (!args) return std::nullopt;
        if (!commands.empty()) commands += "; ";
        commands += std::string(kLaunchctl) + " " + (*args)[0] + " " + (*args)[1];
    }
    return "do shell script \"" + commands + "\" with administrator privileges";
}

std::optional<std::string> BackgroundActions::runAdministratorScript(const std::string& script,
                                                                     CommandRunner& runner) {
    CommandResult result = runner.run(kOsascript, {"-e", script});
    // Must come before the status is looked at: without a start there was no dialog and no answer
    // to interpret.
    if (!result.started) return std::string(kCannotAskText);
    if (result.exitStatus == 0) return std::nullopt;
    // -128 is AppleScript's "user cancelled" (the password dialog was dismissed).
    if (result.errorOutput.find("-128") != std::string::npos) return std::string(kCancelledText);
    return std::string(kRefusedText);
}

BackgroundActions::Result BackgroundActions::stop(const BackgroundJob& job, bool disable,
                                                  const PidSet& kept, std::uint32_t uid,
                                                  CommandRunner& runner, JobProcesses& processes) {
    if (auto refused = refusal(job)) return Result{{}, false, std::move(refused)};
    const std::string& label = job.definition.label;

    if (job.definition.scope == JobScope::system) {
        // Both verbs share one script, so the user is asked for the password once. Disable goes
        // last, so the script's status is that of the disable call when one was asked for.
        std::vector<Verb> verbs{Verb::bootout};
        if (disable) verbs.push_back(Verb::disable);
        auto script = administratorScript(verbs, label);
        if (!script) return Result{{}, false, std::string(kNoScriptText)};
        Result result;
        result.error = runAdministratorScript(*script, runner);
        // runAdministratorScript returns no text on success, so an empty error means the script
        // went through.
        result.disabled = disable && !result.error;
        // A tree process counts as ended once it is gone or only a zombie. An unreadable process
        // table proves nothing, so then nothing is reported as ended.
        const auto states = processes.states();
        if (!states.empty()) {
            for (Pid pid : job.tree) {
                auto it = states.find(pid);
                if (it == states.end() || it->second.starts_with("Z")) result.ended.push_back(pid);
            }
        }
        return result;
    }

    Result result;
    if (disable) {
        auto args = arguments(Verb::disable, label, JobScope::user, uid);
        // True only when launchctl confirmed it; a failed call leaves the job reported as not
        // disabled.
        result.disabled = args && succeeded(runner.run(kLaunchctl, *args));
    }
    // A job without a pid has no processes to end but is still booted out below.
    if (job.state.pid) result.ended = processes.removeTree(*job.state.pid, kept);
    if (auto args = arguments(Verb::bootout, label, JobScope::user, uid)) {
        runner.run(kLaunchctl, *args);
    }
    return result;
}

// When the request is refused or fails, the result carries the job's previous disabled state, so a
// caller can take over `disabled` from the result in either case. For a job that is enabled, a
// cancelled password dialog gives false plus the cancel text.
BackgroundActions::Result BackgroundActions::setDisabled(const BackgroundJob& job, bool disabled,
                                                         std::uint32_t uid, CommandRunner& runner) {
    if (auto refused = refusal(job)) return Result{{}, job.disabled, std::move(refused)};
    const Verb verb = disabled ? Verb::disable : Verb::enable;
    const std::string& label = job.definition.label;

    if (job.definition.scope == JobScope::system) {
        auto script = administratorScript({verb}, label);
        if (!script) return Result{{}, job.disabled, std::string(kNoScriptText)};
        auto error = runAdministratorScript(*script, runner);
        return Result{{}, error ? job.disabled : disabled, std::move(error)};
    }

    auto args = arguments(verb, label, JobScope::user, uid);
    // Reports the requested state only after launchctl exits with 0; the line below covers both a
    // failed start and a non-zero exit.
    if (args && succeeded(runner.run(kLaunchctl, *args))) return Result{{}, disabled, std::nullopt};
    return Result{{}, job.disabled, "launchctl " + std::string(verbText(verb)) + " failed"};
}

}  // namespace tarnwick
