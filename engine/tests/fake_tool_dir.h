#pragma once

// Test support for code that starts tools through PATH: a temporary folder of small shell scripts
// put first on PATH for the lifetime of the guard, and a look at this process's children.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace tarnwick::testing {

// A folder of fake tools that stands first on PATH while the object lives.
class FakeToolDir {
public:
    FakeToolDir() : path_guard_("PATH", dir_.path().string() + ":" + current_path()) {}

    // Writes an executable shell script called `name` with `body` after the "#!/bin/sh" line.
    std::filesystem::path add_script(const std::string& name, const std::string& body) {
        const auto file = dir_.path() / name;
        std::ofstream(file) << "#!/bin/sh\n" << body;
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        return file;
    }
    std::filesystem::path file(const std::string& name) const { return dir_.path() / name; }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    static std::string current_path() {
        const char* p = std::getenv("PATH");
        return p ? p : "/usr/bin:/bin";
    }
    TempFolder dir_;
    ScopedEnv path_guard_;
};

inline std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The state letters of this process's direct children ("Z" for a zombie), from /proc.
inline std::vector<char> child_states() {
    std::vector<char> states;
    const pid_t self = ::getpid();
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid == self) states.push_back(state);
    }
    return states;
}

// Threads of this process, from /proc/self/status.
inline int thread_count() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    }
    return -1;
}

}  // namespace tarnwick::testing
