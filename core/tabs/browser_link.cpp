/*
 * Works out which arguments open an address in the user's browser while automated instances of it
 * are running. mainProcesses collects the argument lists of the browser's main processes;
 * launchArguments takes such lists, sorts them with isAutomation and copies the data and profile
 * folders of the first one that is not automated. A nullopt from it leaves the address to the
 * plain open.
 */
#include "tabs/browser_link.h"

#include "process/process_tree.h"

namespace tarnwick {

std::optional<std::string> BrowserLink::flag(std::string_view prefix,
                                             const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        // The first match wins: "--profile-directory=Work" gives "Work", and a flag with nothing
        // after the "=" gives an empty string, which differs from nullopt.
        if (argument.starts_with(prefix)) return argument.substr(prefix.size());
    }
    return std::nullopt;
}

bool BrowserLink::isAutomation(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument.starts_with("--headless") || argument.starts_with("--remote-debugging"))
            return true;
    }
    auto dataDir = flag("--user-data-dir=", arguments);
    // A data folder marks automation only when its path lacks "/Library/Application Support/";
    // without that flag and the switches above, the instance counts as the user's.
    return dataDir && dataDir->find("/Library/Application Support/") == std::string::npos;
}

std::optional<std::vector<std::string>> BrowserLink::launchArguments(
    std::string_view url, const std::vector<std::vector<std::string>>& running) {
    // The address becomes a command-line argument of the browser: one that begins with "-" would
    // be read as a switch, so such an address is left to the plain open.
    if (url.starts_with("-")) return std::nullopt;
    const std::vector<std::string>* user = nullptr;
    bool anyAutomation = false;
    for (const auto& arguments : running) {
        if (isAutomation(arguments)) {
            anyAutomation = true;
        } else if (!user) {
            user = &arguments;
        }
    }
    if (!anyAutomation) return std::nullopt;
    const std::vector<std::string> none;
    // If only automated instances run, no folder is passed and the result holds the address alone.
    const auto& users = user ? *user : none;
    std::vector<std::string> out;
    if (auto dataDir = flag("--user-data-dir=", users))
        out.push_back("--user-data-dir=" + *dataDir);
    if (auto profile = flag("--profile-directory=", users))
        out.push_back("--profile-directory=" + *profile);
    out.emplace_back(url);
    return out;
}

std::vector<BrowserLink::MainProcess> BrowserLink::mainProcesses(const std::string& executable,
                                                                 const std::vector<Pid>& pids,
                                                                 const ProcessFacts& facts) {
    std::vector<MainProcess> out;
    for (Pid pid : pids) {
        if (pid <= 0 || facts.executablePath(pid) != executable) continue;
        auto arguments = facts.arguments(pid);
        if (!arguments || arguments->empty()) continue;
        // The leading program name is dropped; the check for an empty list must come first, since
        // erasing begin() of one is undefined.
        arguments->erase(arguments->begin());
        // Chromium's child processes carry an argument such as "--type=renderer", so one match
        // excludes the process.
        bool helper = false;
        for (const std::string& argument : *arguments)
            helper = helper || argument.starts_with("--type=");
        if (!helper) out.push_back({pid, std::move(*arguments)});
    }
    return out;
}

std::vector<BrowserLink::MainProcess> BrowserLink::mainProcesses(const std::string& executable,
                                                                 const ProcessTools& tools) {
    std::vector<Pid> pids;
    for (const auto& [pid, parent] : ProcessTree::processParents(*tools.table)) pids.push_back(pid);
    return mainProcesses(executable, pids, *tools.facts);
}

}  // namespace tarnwick
