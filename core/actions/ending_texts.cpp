/*
 * Composes the titles, warnings, labels and status lines for ending apps, tabs, processes and
 * sessions. Each function builds a new string from its arguments alone and keeps no state, so the
 * caller must pass sizes already formatted and counts already taken. Questions and warnings are
 * worded from what is about to be ended, while most status lines are worded from what really ended
 * and have their own sentence for when nothing did.
 */
#include "actions/ending_texts.h"

#include <algorithm>

namespace tarnwick::EndingTexts {
namespace {

// A `string_view` cannot be joined to a `std::string` with `+` here, so views are copied first.
std::string str(std::string_view s) { return std::string(s); }
std::string num(std::size_t n) { return std::to_string(n); }

std::string nothingEndedText(const std::optional<std::string>& lastEndFailure) {
    // The fallback is used only when no failure was recorded; a recorded but empty text would be
    // shown as it is.
    return lastEndFailure.value_or("Could not end the selected process");
}

}  // namespace

// Zero takes the plural, as in "0 processes".
std::string processWord(std::size_t count) { return count == 1 ? "process" : "processes"; }

std::string removeAppTitle(std::string_view name) {
    return "Delete \"" + str(name) + "\" from memory?";
}

std::string removeAppMessage(std::size_t processCount, std::string_view name,
                             std::string_view sizeText) {
    // `sizeText` goes in unchanged after "about", so it must carry its own unit.
    return "Ends all " + num(processCount) + " " + processWord(processCount) + " of " + str(name) +
           " and their helpers at once, so none can restart the others, and gives back about " +
           str(sizeText) +
           ". Anything unsaved in it is lost. It stays closed until you open it again.";
}

// Builds one line from up to three parts. For an app X with two ended, label "a.b" booted out and
// one skipped, it reads "Deleted X: 2 processes ended, a.b kept from restarting. 1 system process
// left running".
std::string removeAppStatus(std::string_view name, const AppRemover::Result& result) {
    std::string text = result.ended.empty()
                           ? str(name) + " had nothing Pellmark could end"
                           : "Deleted " + str(name) + ": " + num(result.ended.size()) + " " +
                                 processWord(result.ended.size()) + " ended";
    // Tested separately from `ended`, so labels are listed even when no process was ended.
    if (!result.bootedOut.empty()) {
        text += ", ";
        for (std::size_t i = 0; i < result.bootedOut.size(); ++i) {
            if (i > 0) text += ", ";
            text += result.bootedOut[i];
        }
        text += " kept from restarting";
    }
    if (!result.skipped.empty()) {
        text += ". " + num(result.skipped.size()) + " system " +
                processWord(result.skipped.size()) + " left running";
    }
    return text;
}

std::string removeAppLedgerLabel(std::string_view label) { return "Delete " + str(label); }

std::string endTabsMessage(std::string_view sizeText, std::size_t processCount,
                           std::string_view app) {
    // The wording is plural throughout, so it suits a count above one.
    return "Frees about " + str(sizeText) + ". Pages in these " + num(processCount) +
           " processes show a crash page in " + str(app) +
           "; click Reload on each to bring it back. Anything typed into them and not saved is "
           "lost.";
}

std::string endTabsLabel(std::string_view app, std::size_t processCount) {
    return str(app) + ": " + num(processCount) + " heaviest tabs";
}

std::string endTabsStatus(std::size_t ended, std::string_view app,
                          const std::optional<std::string>& lastEndFailure) {
    // The failure text is used only when nothing ended; after a partial success the line gives
    // just the number that did.
    if (ended == 0) return nothingEndedText(lastEndFailure);
    return "Ended " + num(ended) + " heavy tab " + processWord(ended) + " in " + str(app);
}

std::string endProcessMessage(std::size_t processCount, std::string_view app) {
    // One process reads "Ending this process", three read "Ending these 3 processes".
    return "Ending " +
           (processCount == 1 ? std::string("this process")
                              : "these " + num(processCount) + " processes") +
           " may cause unexpected behaviour in " + str(app) +
           ". Any unsaved work in it may be lost.";
}

std::string endProcessLabel(const std::vector<ProcessRow>& rows, std::string_view app) {
    // Only a single row is named after its process; no rows or several fall back to the app, which
    // also keeps `front` off an empty list.
    return rows.size() == 1 ? rows.front().name : str(app);
}

std::string endProcessStatus(const std::vector<ProcessRow>& rows, const std::vector<Pid>& ended,
                             std::size_t denied, std::string_view app,
                             const std::optional<std::string>& lastEndFailure) {
    // The cases run from nothing ended, through one process that can be named, to a plain count.
    if (ended.empty()) return nothingEndedText(lastEndFailure);
    if (ended.size() == 1) {
        // Name the process that actually ended, which is not always the first one asked for.
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const ProcessRow& r) { return r.pid == ended.front(); });
        // If the ended pid is not among the rows, the first row stands in, with its own name and
        // pid. With no rows at all, the iterator stays at the end and the general sentence below
        // is used.
        if (row == rows.end() && !rows.empty()) row = rows.begin();
        if (row != rows.end())
            return "Ended " + row->name + " (pid " + std::to_string(row->pid) + ")";
    }
    std::string text = "Ended " + num(ended.size()) + " processes in " + str(app);
    // Refusals are added only to this general sentence. Three ended and one denied without a
    // recorded failure gives "Ended 3 processes in X. Some processes could not be ended".
    if (denied > 0) text += ". " + lastEndFailure.value_or("Some processes could not be ended");
    return text;
}

std::string closeStatus(std::string_view target, std::size_t signalled, std::size_t pidCount,
                        bool forced) {
    // Counts the processes signalled, not those that have exited, hence "asked to quit" when not
    // forced. Two of three gives "X: 2 of 3 processes asked to quit".
    return str(target) + ": " + num(signalled) + " of " + num(pidCount) + " processes " +
           (forced ? "killed" : "asked to quit");
}

std::string stopSessionTitle(std::string_view name) {
    return "Stop busy session " + str(name) + "?";
}

std::string stopSessionLabel(std::string_view name) { return "Stop Claude session " + str(name); }

std::string stopSessionStatus(std::string_view name, std::size_t ended) {
    // A count of zero is reported as the session having exited by itself, not as a failure.
    if (ended == 0) return str(name) + " already exited";
    return "Stopped " + str(name) + " and " + num(ended) + (ended == 1 ? " process" : " processes");
}

}  // namespace tarnwick::EndingTexts
