#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/background_job.h"
#include "jobs/job_processes.h"
#include "platform/command_runner.h"

namespace tarnwick {

// Stopping, disabling and enabling launchd jobs. Agents are handled with launchctl in the user's
// GUI domain; system daemons through an administrator-authenticated AppleScript, so the password
// prompt is the system's own. Apple's jobs and labels that are not plainly safe are refused
// before any command is built.
class BackgroundActions {
public:
    enum class Verb { bootout, disable, enable };

    struct Result {
        std::vector<Pid> ended;            // processes of the job that were ended
        bool disabled = false;             // the job's disabled state after the action
        std::optional<std::string> error;  // why something was refused or failed, for the user

        friend bool operator==(const Result&, const Result&) = default;
    };

    static constexpr std::string_view kAppleJobText = "Apple's own job, managed by macOS";
    static constexpr std::string_view kUnsafeLabelText =
        "Its label has characters Pellmark will not pass to launchctl";
    static constexpr std::string_view kNoScriptText = "Unsafe label";
    static constexpr std::string_view kCannotAskText =
        "Could not ask macOS for administrator rights";
    static constexpr std::string_view kCancelledText = "Cancelled";
    static constexpr std::string_view kRefusedText = "macOS refused administrator rights";

    // The launchctl subcommand: "bootout", "disable", "enable".
    static std::string_view verbText(Verb verb);
    // Not empty, not starting with "-", only ASCII letters, digits and . _ @ + -.
    static bool isSafeLabel(std::string_view label);
    // Why the job's buttons are disabled; nullopt when it may be acted on.
    static std::optional<std::string> refusal(const BackgroundJob& job);
    // [verb, "<domain>/<label>"]; nullopt for an unsafe label.
    static std::optional<std::vector<std::string>> arguments(Verb verb, std::string_view label,
                                                             JobScope scope, std::uint32_t uid);
    // `do shell script "<launchctl commands in the system domain>" with administrator privileges`;
    // nullopt for an unsafe label.
    static std::optional<std::string> administratorScript(const std::vector<Verb>& verbs,
                                                          std::string_view label);
    // Runs the script through osascript; nullopt on success, else the text for the user.
    static std::optional<std::string> runAdministratorScript(const std::string& script,
                                                             CommandRunner& runner);

    // Ends the job's processes and boots it out (and disables it when asked). Blocks.
    static Result stop(const BackgroundJob& job, bool disable, const PidSet& kept,
                       std::uint32_t uid, CommandRunner& runner, JobProcesses& processes);
    // Disables or enables the job at login. Blocks.
    static Result setDisabled(const BackgroundJob& job, bool disabled, std::uint32_t uid,
                              CommandRunner& runner);
};

}  // namespace tarnwick
