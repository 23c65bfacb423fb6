/*
 * Turns the text launchctl prints into job states and sets of labels. The three readers are
 * independent and share no state: each splits its input into lines and skips those without the
 * expected shape. Empty or unfamiliar text therefore gives an empty result, not an error.
 */
#include "jobs/launchctl_text.h"

#include <map>
#include <vector>

#include "common/text_pieces.h"

namespace tarnwick {
namespace {

constexpr std::string_view kSpacesAndTabs = " \t";

// Splits at tabs into at most three non-empty fields; the third keeps any further tabs.
std::vector<std::string_view> tabFields(std::string_view line) {
    // Empty fields are dropped instead of kept as blanks: "-\t0\tcom.x" gives three fields, but
    // "\t\tcom.x" gives only one, so a caller must check the count before indexing.
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (fields.size() < 2) {
        size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) break;
        if (tab > start) fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    if (start < line.size()) fields.push_back(line.substr(start));
    return fields;
}

}  // namespace

JobState LaunchctlText::parsePrint(std::string_view printText) {
    std::map<std::string, std::string, std::less<>> values;
    for (std::string_view line : splitLines(printText)) {
        // Exactly one leading tab marks a top-level line. Without the second test, a "state" or
        // "pid" inside a nested block could replace the job's own, since the last value stored for
        // a key wins.
        if (line.size() < 2 || line[0] != '\t' || line[1] == '\t') continue;
        size_t equals = line.find(" = ");
        if (equals == std::string_view::npos) continue;
        values[std::string(trim(line.substr(0, equals), kSpacesAndTabs))] =
            std::string(trim(line.substr(equals + 3), kSpacesAndTabs));
    }
    auto find = [&](std::string_view key) -> const std::string* {
        auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    };

    JobState result;
    if (auto* state = find("state")) result.state = *state;
    if (auto* pid = find("pid")) result.pid = parseInt32(*pid);
    if (auto* runs = find("runs")) result.runs = parseInt64(*runs);
    // The most specific explanation wins: reason, then signal, then code. "(never exited)" leaves
    // lastExit unset.
    if (auto* reason = find("last exit reason")) {
        result.lastExit = *reason;
    } else if (auto* signal = find("last terminating signal")) {
        result.lastExit = "killed: " + *signal;
    } else if (auto* code = find("last exit code")) {
        if (*code == "0") {
            result.lastExit = "exited cleanly";
        } else if (*code != "(never exited)") {
            result.lastExit = "exit code " + *code;
        }
    }
    return result;
}

std::set<std::string> LaunchctlText::labelsFromList(std::string_view listText) {
    std::set<std::string> labels;
    auto lines = splitLines(listText);
    for (size_t i = 1; i < lines.size(); ++i) {
        auto fields = tabFields(lines[i]);
        if (fields.size() != 3) continue;
        auto label = trim(fields[2]);
        if (!label.empty()) labels.emplace(label);
    }
    return labels;
}

std::set<std::string> LaunchctlText::disabledFromPrintDisabled(std::string_view printDisabledText) {
    std::set<std::string> labels;
    for (std::string_view line : splitLines(printDisabledText)) {
        // The disabled mark is accepted in two spellings, "=> disabled" and "=> true".
        if (line.find("=> disabled") == std::string_view::npos &&
            line.find("=> true") == std::string_view::npos) {
            continue;
        }
        size_t open = line.find('"');
        if (open == std::string_view::npos) continue;
        size_t close = line.find('"', open + 1);
        if (close == std::string_view::npos) continue;
        labels.emplace(line.substr(open + 1, close - open - 1));
    }
    return labels;
}

}  // namespace tarnwick
