/*
 * Copies the arguments and the filtered environment into strings the object owns, then builds
 * null-terminated pointer arrays into them, usable only while it lives.
 */
#include "testing/spawn_vectors.h"

extern char** environ;

namespace tarnwick::testing {

SpawnVectors::SpawnVectors(std::vector<std::string> argv,
                           const std::map<std::string, std::string>& extraEnv,
                           const std::string& dropPrefix)
    : args_(std::move(argv)) {
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!dropPrefix.empty() && entry.starts_with(dropPrefix)) continue;
        if (!extraEnv.contains(entry.substr(0, entry.find('=')))) env_.push_back(entry);
    }
    for (const auto& [k, v] : extraEnv) env_.push_back(k + "=" + v);
    for (auto& s : args_) argv_.push_back(s.data());
    argv_.push_back(nullptr);
    // Taken only now that env_ is complete: a later push_back could reallocate it and leave these
    // pointers dangling.
    for (auto& s : env_) envp_.push_back(s.data());
    envp_.push_back(nullptr);
}

}  // namespace tarnwick::testing
