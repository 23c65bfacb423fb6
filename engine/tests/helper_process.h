#pragma once

// Real helper processes for tests: started with a chosen executable path, argument vector and
// environment, waited for until they report ready, and always SIGKILLed and reaped at the end,
// also when a test fails.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "spawn_vectors.h"
#include "temp_dir.h"

namespace tarnwick {

class HelperProcess {
public:
    // Starts `exe_path` with `argv` (argv[0] included) and the current environment plus
    // `extra_env`; returns once the helper (or, for PELLMARK_HELPER_DETACH, its grandchild) has
    // written its ready line.
    HelperProcess(const std::string& exe_path, const std::vector<std::string>& argv,
                  std::map<std::string, std::string> extra_env = {}) {
        const auto ready = dir_.path() / "ready";
        extra_env["PELLMARK_HELPER_READY"] = ready.string();
        detached_ = extra_env.count("PELLMARK_HELPER_DETACH") != 0;
        SpawnVectors vectors(argv, extra_env);
        if (::posix_spawn(&spawned_, exe_path.c_str(), nullptr, nullptr, vectors.argv(),
                          vectors.envp()) != 0) {
            throw std::runtime_error("could not start " + exe_path);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(ready);
            std::int32_t p = 0, pp = 0;
            if (in >> p >> pp) {
                pid_ = p;
                ppid_ = pp;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (detached_) {
            int status = 0;
            ::waitpid(spawned_, &status, 0);  // the middle generation exits by design
            spawned_ = 0;
        }
        if (pid_ == 0) {
            stop();
            throw std::runtime_error("helper never became ready");
        }
    }
    ~HelperProcess() { stop(); }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    std::int32_t pid() const { return pid_; }
    std::int32_t ppid() const { return ppid_; }

private:
    void stop() {
        if (spawned_ > 0) {
            ::kill(spawned_, SIGKILL);
            int status = 0;
            ::waitpid(spawned_, &status, 0);
            spawned_ = 0;
        } else if (detached_ && pid_ > 0) {
            // Not our child: kill it and wait until its adopter has reaped it.
            ::kill(pid_, SIGKILL);
            for (int i = 0; i < 400 && ::kill(pid_, 0) == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        pid_ = 0;
    }

    TempDir dir_;
    pid_t spawned_ = 0;
    std::int32_t pid_ = 0;
    std::int32_t ppid_ = 0;
    bool detached_ = false;
};

}  // namespace tarnwick
