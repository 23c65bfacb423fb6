/*
 * Turns a pid, or a group of pids, into something the user can be shown: an application to bring
 * forward or a path to reveal. For a group, one pid is picked first; its live facts are then read
 * and handed to a decision that works on plain values and two predicates. Interpreters are
 * examined before the application checks, because their executable says little about what is
 * running. Nothing is kept between calls.
 */
#include "actions/process_location.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/text_pieces.h"

namespace tarnwick {
namespace ProcessLocation {
namespace {

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// The folder holding `path` ("/usr/bin/python3" -> "/usr/bin", "/bin" -> "/").
std::string parentFolder(const std::string& path) {
    auto slash = path.rfind('/');
    // A bare name has no folder; the empty result makes joinPath return a relative path.
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Returns the first argument that has no leading dash and names an existing file. An option's
// value is tested like any other argument: in "-W ignore run.py", "ignore" is passed over only if
// no such file exists.
std::optional<std::string> scriptArgument(const std::vector<std::string>& arguments,
                                          const std::optional<std::string>& cwd,
                                          const FilePredicate& isFile) {
    for (const auto& argument : arguments) {
        if (argument.starts_with("-")) continue;
        // A relative argument belongs to the examined process's working directory. When that is
        // unknown, the argument is tested as it stands.
        std::string path =
            (argument.starts_with("/") || !cwd) ? argument : joinPath(*cwd, argument);
        if (isFile(path)) return path;
    }
    return std::nullopt;
}

// Finds the file behind "-m pkg.tool": dots become slashes, then each root is tried with
// "pkg/tool.py" and "pkg/tool/__main__.py". The working directory comes before the site-packages
// folders, so a local module wins.
std::optional<std::string> moduleFile(const std::string& executable, const std::string& argv0,
                                      const std::vector<std::string>& arguments,
                                      const std::optional<std::string>& cwd,
                                      const FilePredicate& isFile) {
    auto flag = std::find(arguments.begin(), arguments.end(), "-m");
    // With "-m" as the last argument there is no module name, and reading flag + 1 would run past
    // the end.
    if (flag == arguments.end() || flag + 1 == arguments.end()) return std::nullopt;
    std::string module = *(flag + 1);
    std::replace(module.begin(), module.end(), '.', '/');

    std::vector<std::string> roots;
    if (cwd) roots.push_back(*cwd);
    // An absolute argv0 is preferred, since a virtual environment's interpreter is often a link to
    // one elsewhere. Going up two folders turns "/v/bin/python3.11" into the prefix "/v".
    const std::string& base = argv0.starts_with("/") ? argv0 : executable;
    const std::string prefix = parentFolder(parentFolder(base));
    std::vector<std::string> versions;
    // Either name may carry the minor version that the library folder needs: "python3.11" adds
    // "lib/python3.11/site-packages", plain "python3" adds no root. Equal names are added once.
    for (auto name :
         {toLowerAscii(lastPathComponent(executable)), toLowerAscii(lastPathComponent(argv0))}) {
        if (name.starts_with("python3.") &&
            std::find(versions.begin(), versions.end(), name) == versions.end()) {
            versions.push_back(name);
        }
    }
    for (const auto& version : versions)
        roots.push_back(joinPath(prefix, "lib/" + version + "/site-packages"));

    for (const auto& root : roots) {
        for (const auto& candidate :
             {joinPath(root, module + ".py"), joinPath(root, module + "/__main__.py")}) {
            if (isFile(candidate)) return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace

bool isInterpreterName(std::string_view name) {
    for (auto interpreter : kInterpreters) {
        if (name == interpreter) return true;
        // A longer name that merely begins like an interpreter's does not end the search: "nodejs"
        // fails against "node" at the "j" and then matches its own entry.
        if (name.size() > interpreter.size() && name.starts_with(interpreter) &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(interpreter.size()), name.end(),
                        [](char c) { return (c >= '0' && c <= '9') || c == '.'; })) {
            return true;
        }
    }
    return false;
}

std::optional<Target> resolve(Pid pid, const std::string& executable, const std::string& argv0,
                              const std::vector<std::string>& arguments,
                              const std::optional<std::string>& cwd, Pid host,
                              const AppPredicate& isRegularApp, const FilePredicate& isFile) {
    if (isInterpreterName(toLowerAscii(lastPathComponent(executable)))) {
        if (auto script = scriptArgument(arguments, cwd, isFile)) return Target::file(*script);
        if (auto module = moduleFile(executable, argv0, arguments, cwd, isFile))
            return Target::file(*module);
        // The root folder is passed over because it tells nothing about the process.
        if (cwd && *cwd != "/") return Target::file(*cwd);
        if (argv0.starts_with("/")) return Target::file(argv0);
    }
    // An interpreter gets here only without a script, a module, a working directory other than "/"
    // and an absolute argv0.
    if (isRegularApp(pid)) return Target::app(pid);
    if (host > 0 && host != pid && isRegularApp(host)) return Target::app(host);
    if (executable.empty()) return std::nullopt;
    // The first match is the outermost bundle, so "/A.app/Contents/B.app/Contents/MacOS/B" gives
    // "/A.app".
    if (auto bundle = executable.find(".app/"); bundle != std::string::npos) {
        return Target::file(executable.substr(0, bundle) + ".app");
    }
    return Target::file(executable);
}

std::optional<Target> target(const ProcessFacts& facts, Pid pid, const AppPredicate& isRegularApp) {
    auto argv = facts.arguments(pid);
    if (!argv) return std::nullopt;
    const std::string argv0 = argv->empty() ? std::string() : argv->front();
    // An unreadable path falls back to argv0. If that is empty too, resolve can still return an
    // application.
    const std::string executable = facts.executablePath(pid).value_or(argv0);
    std::vector<std::string> rest;
    if (!argv->empty()) rest.assign(argv->begin() + 1, argv->end());
    return resolve(pid, executable, argv0, rest, facts.workingDirectory(pid),
                   facts.responsiblePid(pid), isRegularApp, isExistingFile);
}

// status follows links, so a link to a folder counts as a folder. The error_code form makes a
// failed lookup return false instead of throwing.
bool isExistingFile(const std::string& path) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace ProcessLocation

namespace Locate {

std::optional<Pid> pick(const std::vector<Pid>& pids,
                        const ProcessLocation::AppPredicate& isRegularApp,
                        const ProcessFacts& facts) {
    if (pids.empty()) return std::nullopt;
    for (auto pid : pids) {
        if (isRegularApp(pid)) return pid;
    }
    Pid best = pids.front();
    std::uint64_t bestBytes = facts.footprintBytes(best).value_or(0);
    for (auto pid : pids) {
        auto bytes = facts.footprintBytes(pid).value_or(0);
        // Only a strictly larger footprint replaces the best: 5, 9, 9 picks the second pid, and if
        // none can be read the first stays.
        if (bytes > bestBytes) {
            best = pid;
            bestBytes = bytes;
        }
    }
    return best;
}

std::optional<ProcessLocation::Target> decide(const std::vector<Pid>& pids,
                                              const ProcessLocation::AppPredicate& isRegularApp,
                                              const ProcessFacts& facts) {
    auto pid = pick(pids, isRegularApp, facts);
    if (!pid) return std::nullopt;
    return ProcessLocation::target(facts, *pid, isRegularApp);
}

}  // namespace Locate
}  // namespace tarnwick
