#pragma once

// The argument and environment arrays that posix_spawn wants, owned together with their text.

#include <map>
#include <string>
#include <vector>

namespace tarnwick::testing {

class SpawnVectors {
public:
    // `argv` includes argv[0]; the environment is this process's, less the variables whose names
    // start with `dropPrefix` (when not empty), with `extraEnv` set on top.
    SpawnVectors(std::vector<std::string> argv, const std::map<std::string, std::string>& extraEnv,
                 const std::string& dropPrefix = {});
    SpawnVectors(const SpawnVectors&) = delete;
    SpawnVectors& operator=(const SpawnVectors&) = delete;

    char* const* argv() { return argv_.data(); }
    char* const* envp() { return envp_.data(); }

private:
    std::vector<std::string> args_, env_;
    std::vector<char*> argv_, envp_;
};

}  // namespace tarnwick::testing
