/*
 * Turns the text "systemctl show" prints into UnitState values. blocks splits it into one
 * key-to-value map per block, and fromProperties reads such a map, calling lastExit, which uses
 * signalName to word a kill. Odd input raises no error: a property that is missing, or not a
 * number where one is needed, leaves its field at the default. The functions share no state, so
 * the order of calls is just the flow of the data.
 */
#include "jobs/unit_state.h"

#include <limits>

#include "common/text_pieces.h"

namespace tarnwick {
namespace {

const std::string* propertyOf(const std::map<std::string, std::string>& properties,
                              const std::string& key) {
    auto it = properties.find(key);
    return it == properties.end() ? nullptr : &it->second;
}

}  // namespace

std::vector<std::map<std::string, std::string>> UnitState::blocks(std::string_view showText) {
    std::vector<std::map<std::string, std::string>> out;
    std::map<std::string, std::string> current;
    for (std::string_view line : splitLines(showText)) {
        if (trim(line).empty()) {
            // Several blank lines in a row add no empty maps. A moved-from map has no promised
            // contents, so clear() makes it surely empty for the next block.
            if (!current.empty()) out.push_back(std::move(current));
            current.clear();
            continue;
        }
        // Only the first '=' splits, so "Result=a=b" gives the key "Result" and the value "a=b"; a
        // line with no key is skipped.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        current[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

std::string UnitState::signalName(int number) {
    static constexpr const char* kNames[] = {
        nullptr,     "SIGHUP",  "SIGINT",    "SIGQUIT", "SIGILL",   "SIGTRAP", "SIGABRT", "SIGBUS",
        "SIGFPE",    "SIGKILL", "SIGUSR1",   "SIGSEGV", "SIGUSR2",  "SIGPIPE", "SIGALRM", "SIGTERM",
        "SIGSTKFLT", "SIGCHLD", "SIGCONT",   "SIGSTOP", "SIGTSTP",  "SIGTTIN", "SIGTTOU", "SIGURG",
        "SIGXCPU",   "SIGXFSZ", "SIGVTALRM", "SIGPROF", "SIGWINCH", "SIGIO",   "SIGPWR",  "SIGSYS"};
    // The table has 32 slots, so 9 gives "SIGKILL" and 31 "SIGSYS", while 34 gives "signal 34".
    // Slot 0 is null and must not reach std::string, hence the test for above 0.
    if (number > 0 && number < static_cast<int>(std::size(kNames))) return kNames[number];
    return "signal " + std::to_string(number);
}

std::optional<std::string> UnitState::lastExit(
    const std::map<std::string, std::string>& properties) {
    const std::string* codeText = propertyOf(properties, "ExecMainCode");
    const std::string* statusText = propertyOf(properties, "ExecMainStatus");
    // A missing code counts as 0 and matches no case below, but a missing status is kept apart
    // from 0, or it would read as a clean exit.
    const int code = codeText ? parseInt32(*codeText).value_or(0) : 0;
    const auto status = statusText ? parseInt32(*statusText) : std::nullopt;
    const bool hasStatus = status.has_value();
    const int statusValue = status.value_or(0);
    // ExecMainCode is the kernel's CLD_* code of the main process's end: 1 exited, 2 killed,
    // 3 killed with a core dump; 0 while it never ended.
    if (code == 1 && hasStatus) {
        if (statusValue == 0) return std::string("exited cleanly");
        return "exit code " + std::to_string(statusValue);
    }
    if ((code == 2 || code == 3) && hasStatus) return "killed: " + signalName(statusValue);
    const std::string* result = propertyOf(properties, "Result");
    if (result && !result->empty() && *result != "success") return *result;
    return std::nullopt;
}

UnitState UnitState::fromProperties(const std::map<std::string, std::string>& properties) {
    UnitState unit;
    if (auto* id = propertyOf(properties, "Id")) unit.id = *id;
    const std::string* active = propertyOf(properties, "ActiveState");
    if (active) {
        unit.loaded = *active == "active" || *active == "activating" || *active == "reloading" ||
                      *active == "deactivating";
    }
    if (auto* fileState = propertyOf(properties, "UnitFileState")) {
        unit.disabled = *fileState == "disabled" || *fileState == "masked";
    }
    // SubState is the finer word, such as "running" under "active", so it wins; ActiveState stands
    // in only when it is missing or empty.
    if (auto* sub = propertyOf(properties, "SubState"); sub && !sub->empty()) {
        unit.state.state = *sub;
    } else if (active) {
        unit.state.state = *active;
    }
    if (auto* mainPid = propertyOf(properties, "MainPID")) {
        if (auto pid = parseInt32(*mainPid); pid && *pid > 0) unit.state.pid = *pid;
    }
    if (auto* restarts = propertyOf(properties, "NRestarts")) {
        // Runs are restarts plus the first start; a count at the top of the range stays there.
        if (auto n = parseInt64(*restarts); n && *n >= 0)
            unit.state.runs = *n < std::numeric_limits<std::int64_t>::max() ? *n + 1 : *n;
    }
    unit.state.lastExit = lastExit(properties);
    if (auto* group = propertyOf(properties, "ControlGroup")) unit.controlGroup = *group;
    return unit;
}

}  // namespace tarnwick
