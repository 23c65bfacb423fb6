#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/command_runner.h"

namespace tarnwick {

// A CommandRunner for tests: serves recorded results and records every command line it is asked
// to run. A command line with no recorded result reads as a tool that could not be started.
class FakeCommandRunner : public CommandRunner {
public:
    using CommandLine = std::vector<std::string>;  // path followed by the arguments

    void serve(const CommandLine& commandLine, CommandResult result);
    // Serves `result` for every command line whose path is `path` and that has no exact entry.
    void serveAny(const std::string& path, CommandResult result);

    CommandResult run(const std::string& path, const std::vector<std::string>& arguments) override;

    std::vector<CommandLine> calls() const;

private:
    mutable std::mutex mutex_;
    std::map<CommandLine, CommandResult> exact_;
    std::map<std::string, CommandResult> byPath_;
    std::vector<CommandLine> calls_;
};

}  // namespace tarnwick
