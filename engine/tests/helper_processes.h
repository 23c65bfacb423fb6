#pragma once

// Real processes for tests: the project's sleeping test helper started under chosen names
// (through symlinks) and argument vectors. Everything started is killed with SIGKILL and reaped
// when the object goes, even when the test fails half-way: helpers carry a token in their
// environment that finds even those that detached before they could report in.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_tool_dir.h"
#include "temp_dir.h"

extern char** environ;

namespace tarnwick::testing {

// One started helper and the processes it reported ("pid ppid" lines of its ready file).
struct Started {
    pid_t spawned = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> ready;  // pid, ppid
    std::vector<std::int32_t> pids() const {
        std::vector<std::int32_t> out;
        for (const auto& r : ready) out.push_back(r.first);
        return out;
    }
};

class HelperProcesses {
public:
    HelperProcesses()
        : token_("pellmark-run-" + std::to_string(::getpid()) + "-" + std::to_string(counter())) {
        std::filesystem::create_directories(bin());
    }
    ~HelperProcesses() { stop_all(); }
    HelperProcesses(const HelperProcesses&) = delete;
    HelperProcesses& operator=(const HelperProcesses&) = delete;

    const std::filesystem::path& dir() const { return dir_.path(); }

    // Starts the helper as the program `program` (a symlink of that name) with `argv` (argv[0]
    // included) and extra PELLMARK_HELPER_* settings, and waits until `expected` processes of it
    // have reported ready.
    Started start(const std::string& program, const std::vector<std::string>& argv,
                  const std::map<std::string, std::string>& settings = {},
                  std::size_t expected = 1) {
        const auto link = bin() / program;
        std::error_code ec;
        if (!std::filesystem::exists(link, ec))
            std::filesystem::create_symlink(PELLMARK_TEST_HELPER, link, ec);
        const auto ready_file = dir() / ("ready-" + std::to_string(started_.size()));

        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string kv = *e;
            const auto eq = kv.find('=');
            if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        for (const auto& [k, v] : settings) env[k] = v;
        env["PELLMARK_HELPER_READY"] = ready_file.string();
        env["PELLMARK_TEST_RUN"] = token_;
        std::vector<std::string> env_lines;
        for (const auto& [k, v] : env) env_lines.push_back(k + "=" + v);

        Started s;
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        auto c_argv = c_strings(argv);
        auto c_env = c_strings(env_lines);
        if (::posix_spawn(&s.spawned, link.c_str(), nullptr, &attr, c_argv.data(), c_env.data()) !=
            0)
            s.spawned = 0;
        posix_spawnattr_destroy(&attr);
        started_.push_back(s.spawned);
        ready_files_.push_back(ready_file);

        eventually([&] { return read_ready(ready_file).size() >= expected; });
        s.ready = read_ready(ready_file);
        // A detaching helper's first process exits once its grandchild is set up.
        if (settings.contains("PELLMARK_HELPER_DETACH")) {
            reap(s.spawned);
            started_.back() = 0;  // its pid may be reused: never signal that group again
        }
        return s;
    }

    void stop_all() {
        std::set<pid_t> victims;
        for (pid_t p : started_) {
            if (p > 0) ::kill(-p, SIGKILL);  // the helper's process group: it and its children
        }
        for (const auto& f : ready_files_) {
            for (const auto& r : read_ready(f)) victims.insert(r.first);
        }
        for (pid_t p : carrying_token()) victims.insert(p);
        for (pid_t p : victims) {
            if (p > 1) ::kill(p, SIGKILL);
        }
        for (pid_t p : started_) reap(p);
        started_.clear();
        ready_files_.clear();
    }

private:
    static int counter() {
        static int n = 0;
        return ++n;
    }
    std::filesystem::path bin() const { return dir() / "bin"; }

    static std::vector<char*> c_strings(const std::vector<std::string>& v) {
        std::vector<char*> out;
        for (const auto& s : v) out.push_back(const_cast<char*>(s.c_str()));
        out.push_back(nullptr);
        return out;
    }

    static std::vector<std::pair<std::int32_t, std::int32_t>> read_ready(
        const std::filesystem::path& f) {
        std::vector<std::pair<std::int32_t, std::int32_t>> out;
        std::ifstream in(f);
        std::int32_t pid = 0;
        std::int32_t ppid = 0;
        while (in >> pid >> ppid) out.emplace_back(pid, ppid);
        return out;
    }

    static void reap(pid_t p) {
        if (p <= 0) return;
        int status = 0;
        while (::waitpid(p, &status, 0) < 0 && errno == EINTR) {
        }
    }

    // Processes whose environment holds this object's token.
    std::vector<pid_t> carrying_token() const {
        std::vector<pid_t> out;
        const std::string needle = "PELLMARK_TEST_RUN=" + token_;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream in(entry.path() / "environ", std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            const std::string env = text.str();
            std::size_t pos = 0;
            while ((pos = env.find(needle, pos)) != std::string::npos) {
                const bool starts = pos == 0 || env[pos - 1] == '\0';
                const std::size_t end = pos + needle.size();
                if (starts && (end == env.size() || env[end] == '\0')) {
                    out.push_back(static_cast<pid_t>(std::stol(name)));
                    break;
                }
                pos = end;
            }
        }
        return out;
    }

    TempDir dir_;
    std::string token_;
    std::vector<pid_t> started_;
    std::vector<std::filesystem::path> ready_files_;
};

}  // namespace tarnwick::testing
