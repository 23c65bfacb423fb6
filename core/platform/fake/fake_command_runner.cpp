/*
 * Answers command lines from two tables under one mutex, so tests may call it from several
 * threads.
 */
#include "platform/fake/fake_command_runner.h"

namespace tarnwick {

// Serving the same command line again replaces the earlier result.
void FakeCommandRunner::serve(const CommandLine& commandLine, CommandResult result) {
    std::lock_guard lock(mutex_);
    exact_[commandLine] = std::move(result);
}

void FakeCommandRunner::serveAny(const std::string& path, CommandResult result) {
    std::lock_guard lock(mutex_);
    byPath_[path] = std::move(result);
}

CommandResult FakeCommandRunner::run(const std::string& path,
                                     const std::vector<std::string>& arguments) {
    CommandLine line{path};
    line.insert(line.end(), arguments.begin(), arguments.end());
    std::lock_guard lock(mutex_);
    // Recorded before the lookup, so calls without a result are listed as well. An exact command
    // line takes precedence over its path alone.
    calls_.push_back(line);
    if (auto it = exact_.find(line); it != exact_.end()) return it->second;
    if (auto it = byPath_.find(path); it != byPath_.end()) return it->second;
    return CommandResult{};
}

std::vector<FakeCommandRunner::CommandLine> FakeCommandRunner::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

}  // namespace tarnwick
