/*
 * Answers each process-table question by starting ps once through the runner and handing its text
 * to the matching ProcessTree parser. The listing and state calls cover the whole system, while
 * the row and argument calls drop pids below 1 and name the rest after -p. A run without usable
 * output gives an empty result, which callers cannot tell from an empty table.
 */
#include "process/ps_process_table.h"

#include <string>

#include "process/process_tree.h"

namespace tarnwick {
namespace {

std::string joinedPids(const std::vector<Pid>& pids) {
    std::string joined;
    for (auto pid : pids) {
        if (!joined.empty()) joined += ',';
        joined += std::to_string(pid);
    }
    return joined;
}

}  // namespace

PsProcessTable::PsProcessTable(std::shared_ptr<CommandRunner> commands)
    : commands_(std::move(commands)) {}

ProcessListing PsProcessTable::listing() {
    ProcessListing listing;
    const auto text = ProcessTree::run(*commands_, ProcessTree::kPsPath, {"-Ao", "pid=,ppid="});
    if (!text) return listing;
    for (const auto& [pid, parent] : ProcessTree::parseParents(*text)) {
        // The parsed map runs in ascending pid order, so each new pid belongs at the end and the
        // hint fits.
        listing.emplace_hint(listing.end(), pid, ListedProcess{parent, std::nullopt});
    }
    return listing;
}

StateMap PsProcessTable::states() {
    const auto text = ProcessTree::run(*commands_, ProcessTree::kPsPath, {"-Ao", "pid=,stat="});
    return text ? ProcessTree::parseStates(*text) : StateMap{};
}

std::vector<ProcessRow> PsProcessTable::rows(const std::vector<Pid>& pids) {
    // ps refuses the whole request over one pid below 1.
    const auto askable = ProcessTree::askablePids(pids);
    if (askable.empty()) return {};
    // A command name can hold bytes that are not UTF-8; the strict run would then give up the rows
    // of every pid asked for.
    const auto text = ProcessTree::runLenient(
        *commands_, ProcessTree::kPsPath,
        {"-o", "pid=,ppid=,rss=,%cpu=,etime=,comm=", "-p", joinedPids(askable)});
    return text ? ProcessTree::parse(*text) : std::vector<ProcessRow>{};
}

ArgumentMap PsProcessTable::arguments(const std::vector<Pid>& pids) {
    const auto askable = ProcessTree::askablePids(pids);
    if (askable.empty()) return {};
    // Without -ww ps may cut long command lines, and heaviestTabs could miss the flags it searches
    // for.
    const auto text = ProcessTree::runLenient(
        *commands_, ProcessTree::kPsPath, {"-ww", "-o", "pid=,args=", "-p", joinedPids(askable)});
    return text ? ProcessTree::parseArguments(*text) : ArgumentMap{};
}

}  // namespace tarnwick
