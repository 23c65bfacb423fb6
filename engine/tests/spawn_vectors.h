#pragma once

// The argument and environment arrays that posix_spawn wants, owned together with their text.

#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace tarnwick {

class SpawnVectors {
public:
    // `argv` includes argv[0]; the environment is this process's with `extra_env` set on top.
    SpawnVectors(std::vector<std::string> argv, const std::map<std::string, std::string>& extra_env)
        : args_(std::move(argv)) {
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!extra_env.count(entry.substr(0, entry.find('=')))) env_.push_back(entry);
        }
        for (const auto& [k, v] : extra_env) env_.push_back(k + "=" + v);
        for (auto& s : args_) argv_.push_back(s.data());
        argv_.push_back(nullptr);
        for (auto& s : env_) envp_.push_back(s.data());
        envp_.push_back(nullptr);
    }
    SpawnVectors(const SpawnVectors&) = delete;
    SpawnVectors& operator=(const SpawnVectors&) = delete;

    char* const* argv() { return argv_.data(); }
    char* const* envp() { return envp_.data(); }

private:
    std::vector<std::string> args_, env_;
    std::vector<char*> argv_, envp_;
};

}  // namespace tarnwick
