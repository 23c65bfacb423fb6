#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform_words.h"
#include "platform/pid.h"
#include "platform/process_facts.h"

namespace tarnwick {

// Where a process "is", in the most useful form: a regular application to bring to the front,
// or a file to reveal in the file manager (the script an interpreter runs, else its working
// directory, else the executable or its enclosing app bundle).
namespace ProcessLocation {

struct Target {
    enum class Kind { app, file };
    Kind kind = Kind::file;
    Pid pid = 0;       // for app
    std::string path;  // for file

    static Target app(Pid pid) { return Target{Kind::app, pid, {}}; }
    static Target file(std::string path) { return Target{Kind::file, 0, std::move(path)}; }
    friend bool operator==(const Target&, const Target&) = default;
};

using AppPredicate = std::function<bool(Pid)>;  // is this pid a regular application?
using FilePredicate =
    std::function<bool(const std::string&)>;  // is this path an existing regular file?

// Interpreter names, in the order they are tried.
inline constexpr std::string_view kInterpreters[] = {
    "python", "node", "nodejs", "bun", "deno", "ruby", "perl", "php", "bash", "zsh", "sh"};

// Whether an executable's file name (already lower-cased) is an interpreter's: the name itself,
// or the name followed only by digits and dots (python3.11, node18).
bool isInterpreterName(std::string_view name);

// The decision from the facts alone; pure.
std::optional<Target> resolve(Pid pid, const std::string& executable, const std::string& argv0,
                              const std::vector<std::string>& arguments,
                              const std::optional<std::string>& cwd, Pid host,
                              const AppPredicate& isRegularApp, const FilePredicate& isFile);

// The decision from the live facts of `pid`; nullopt without an argument vector.
std::optional<Target> target(const ProcessFacts& facts, Pid pid, const AppPredicate& isRegularApp);

// Whether `path` exists and is not a folder.
bool isExistingFile(const std::string& path);

}  // namespace ProcessLocation

// The locate button's choice of process and target; the application performs the result
// (bring the app forward, or reveal the file) and beeps when there is none.
namespace Locate {

// The button's help text, naming the platform's file manager.
inline std::string helpText(const PlatformWords& words = platformWords()) {
    return "Go to the app, or show the script in " + std::string(words.fileManager);
}

// The first pid that is a regular application; else the one with the largest footprint
// (unreadable counts as 0, the earlier pid wins a tie); nullopt for an empty list.
std::optional<Pid> pick(const std::vector<Pid>& pids,
                        const ProcessLocation::AppPredicate& isRegularApp,
                        const ProcessFacts& facts);

// The target for a group of pids; nullopt means beep.
std::optional<ProcessLocation::Target> decide(const std::vector<Pid>& pids,
                                              const ProcessLocation::AppPredicate& isRegularApp,
                                              const ProcessFacts& facts);

}  // namespace Locate
}  // namespace tarnwick
