/*
 * Builds the strings of the background-job list from a job and, once an action has finished, from
 * its result. The functions keep no state and read only their arguments and the platform word
 * table. A cell without a value to show holds "-", and some help texts are empty when there is
 * nothing to explain. The titles and help texts of one button are chosen in separate functions
 * that test the same fields, so their conditions have to stay in step.
 */
#include "jobs/job_list_texts.h"

#include <cctype>
#include <cstdio>

#include "common/platform_words.h"
#include "dashboard/size_format.h"

namespace tarnwick::JobListTexts {
namespace {

// The ending is added for every count except 1, so 0 gives "0 processes".
std::string plural(std::int64_t n, std::string_view word, std::string_view ending) {
    return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : std::string(ending));
}

std::string serviceManager() { return std::string(platformWords().serviceManager); }

}  // namespace

std::string_view filterText(JobFilter filter) {
    switch (filter) {
        case JobFilter::running:
            return "Running";
        case JobFilter::loaded:
            return "Loaded";
        case JobFilter::all:
            return "All";
    }
    // Reached only for a value that is none of the enumerators; without it the function could end
    // with no return value.
    return "All";
}

bool admits(JobFilter filter, const BackgroundJob& job) {
    switch (filter) {
        case JobFilter::running:
            return job.running();
        case JobFilter::loaded:
            return job.loaded;
        case JobFilter::all:
            return true;
    }
    // Such a value admits each job, in agreement with filterText(), which names it "All".
    return true;
}

std::string summary(const std::vector<BackgroundJob>& jobs) {
    if (jobs.empty()) return "Reading " + serviceManager();
    std::size_t running = 0;
    double runningMB = 0;
    std::size_t zombieCount = 0;
    for (const auto& job : jobs) {
        // Counted before the running check, so zombies of a job that is not running are included
        // in the total.
        zombieCount += job.zombies.size();
        if (!job.running()) continue;
        ++running;
        runningMB += job.footprintMB;
    }
    // With three jobs, two of them running at 40 and 60 MB, and one zombie in all, this starts "2
    // of 3 jobs running", gives the sum of 100 through fmtMB() and ends with "1 zombie process
    // left behind".
    std::string text = std::to_string(running) + " of " + std::to_string(jobs.size()) +
                       " jobs running, holding " + fmtMB(runningMB);
    if (zombieCount > 0) {
        text += ", " + plural(static_cast<std::int64_t>(zombieCount), "zombie process", "es") +
                " left behind";
    }
    return text;
}

std::string noMatch(JobFilter filter) {
    std::string word(filterText(filter));
    // std::tolower is defined only for unsigned char values and EOF, and a plain char may be
    // negative, hence the inner cast.
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "No " + word + " jobs match.";
}

std::string lockHelp(JobScope scope) {
    switch (scope) {
        case JobScope::user:
            return {};
        case JobScope::allUsers:
            return "Installed for every user: asks before it acts";
        case JobScope::system:
            return "System daemon: stopping it asks " + std::string(platformWords().system) +
                   " for your administrator password";
    }
    return {};
}

std::string commandLine(const JobDefinition& definition) {
    std::string text = definition.program;
    // Starts at 1 because the first argument is the program again, already taken from `program`.
    // Arguments are joined without quoting, so one that contains a space looks like two.
    for (std::size_t i = 1; i < definition.arguments.size(); ++i)
        text += " " + definition.arguments[i];
    return text;
}

std::string secondLine(const BackgroundJob& job) {
    std::string triggers;
    // triggers() returns at least one entry, so no fallback text is needed here.
    for (const auto& t : job.definition.triggers()) {
        if (!triggers.empty()) triggers += ", ";
        triggers += t;
    }
    return job.origin.summary() + " \u00B7 " + triggers;
}

std::string jobFileHelp(const BackgroundJob& job) { return job.definition.definitionPath; }

std::string memory(const BackgroundJob& job) {
    return job.running() ? fmtMB(job.footprintMB) : "-";
}

std::string memoryHelp(const BackgroundJob& job) {
    // A tree of one is a single process, which the memory cell already describes by itself.
    if (job.tree.size() < 2) return {};
    return std::to_string(job.tree.size()) + " processes in this job's tree";
}

std::string cpu(const BackgroundJob& job) {
    if (!job.running()) return "-";
    char text[32];
    // snprintf keeps within the buffer and ends it with a null character. The value is rounded to
    // one decimal, so 1.46 shows as "1.5%".
    std::snprintf(text, sizeof text, "%.1f%%", job.cpu);
    return text;
}

std::string zombies(const BackgroundJob& job) {
    return job.zombies.empty() ? "-" : std::to_string(job.zombies.size());
}

std::string zombiesHelp(const BackgroundJob& job) {
    std::string pids;
    // Stops after six pids to keep the text short; the full count is what zombies() shows.
    for (std::size_t i = 0; i < job.zombies.size() && i < 6; ++i) {
        if (i > 0) pids += ", ";
        pids += std::to_string(job.zombies[i]);
    }
    return "Finished child processes the job never collected (pids " + pids + ")";
}

std::string restarts(const BackgroundJob& job) {
    // Further runs count as restarts only for a job that is kept alive. For the others the cell is
    // "-", and restartsHelp() words the runs as part of the schedule.
    return job.loaded && job.definition.keepAlive ? std::to_string(job.restarts()) : "-";
}

std::string restartsHelp(const BackgroundJob& job) {
    if (job.definition.keepAlive) return "Times " + serviceManager() + " started it again";
    // An unknown run count is worded as 0 and takes the plural; only a known count of exactly 1
    // drops the "s".
    const std::int64_t runs = job.state.runs.value_or(0);
    const bool one = job.state.runs && *job.state.runs == 1;
    return "Not kept alive: " + serviceManager() + " ran it " + std::to_string(runs) + " time" +
           (one ? "" : "s") + " on its schedule";
}

std::string lastExit(const BackgroundJob& job) { return job.state.lastExit.value_or("-"); }

std::string actionTitle(const BackgroundJob& job) {
    // Being loaded is tested first, so a loaded job offers "Stop" even if it is also disabled.
    // actionHelp() uses the same order, and the two must change together or the help will not fit
    // the button.
    if (job.loaded) return "Stop";
    return job.disabled ? "Enable" : "Disable";
}

std::string actionHelp(const BackgroundJob& job, const std::optional<std::string>& refusal) {
    // A refusal replaces the usual help whatever the job's state, so the reason is what the user
    // reads.
    if (refusal) return *refusal;
    if (job.loaded) return "Stop it and keep it from restarting";
    return job.disabled ? "Let it load at login again" : "Keep it from loading at login";
}

std::string revealHelp() {
    const PlatformWords& words = platformWords();
    return "Reveal the " + std::string(words.jobFile) + " in " + std::string(words.fileManager);
}

std::string logHelp(const std::optional<std::string>& logPath, bool journal) {
    if (logPath) return *logPath;
    if (journal) return "Show its last 200 lines in the " + serviceManager() + " journal";
    return "This job writes no log file";
}

std::string stopTitle(const BackgroundJob& job) { return "Stop \"" + job.definition.label + "\"?"; }

std::string stopMessage(const BackgroundJob& job) {
    const PlatformWords& words = platformWords();
    std::string message;
    if (!job.running()) {
        message = "It is loaded but not running right now. ";
    } else {
        message = "Ends its process";
        const std::size_t n = job.tree.size();
        // The tree count includes the job's own process, so three processes give "and 2 child
        // processes" and a single one adds nothing.
        if (n > 1) {
            message += " and " + plural(static_cast<std::int64_t>(n - 1), "child process", "es");
        }
        message += " at once and gives back about " + fmtMB(job.footprintMB) + ". ";
    }
    // Both branches above end with a space and each sentence added later begins with one, so this
    // text follows directly.
    message += std::string(words.stopLasts) +
               " Stop and disable also keeps it from starting at login; Enable in this list undoes "
               "that.";
    // A job in the user scope gets no further sentence.
    if (job.definition.scope == JobScope::allUsers) {
        message += " It is installed for every user of this " + std::string(words.computer) + ".";
    } else if (job.definition.scope == JobScope::system) {
        message += " It is a system daemon: " + std::string(words.system) +
                   " asks for your administrator password, which Pellmark never sees.";
    }
    return message;
}

std::string stopping(const BackgroundJob& job) { return "Stopping " + job.definition.label; }

std::string stopped(const BackgroundJob& job, const BackgroundActions::Result& result) {
    // An error replaces the whole text, so the number of ended processes is not shown with it.
    if (result.error) return job.definition.label + ": " + *result.error;
    // With one ended process and `disabled` set, a job labelled backup gives "Stopped backup: 1
    // process ended, disabled at login".
    std::string text = "Stopped " + job.definition.label + ": " +
                       plural(static_cast<std::int64_t>(result.ended.size()), "process", "es") +
                       " ended";
    if (result.disabled) text += ", disabled at login";
    return text;
}

std::string setDisabledDone(const BackgroundJob& job, bool disabled,
                            const BackgroundActions::Result& result) {
    if (result.error) return job.definition.label + ": " + *result.error;
    // The wording follows the `disabled` argument and not job.disabled.
    return job.definition.label + " " + (disabled ? "disabled" : "enabled") + " at login";
}

}  // namespace tarnwick::JobListTexts
